/*
 * Builds the bytes of a cache index by appending fields and random filler through one writer.
 * Texts, lengths and raw bytes pass through Append, filler through AddFiller; both extend buffer_
 * and shift tail_, which FillerByte reads so that filler fits what precedes it. With a file behind
 * it, the writer empties buffer_ in pieces and counts them in flushed_, so offset() runs on
 * without a break. Finish has to be called: it writes the last piece and reports failures, while
 * the destructor only closes the file.
 */
#include "tools/cachegen/cache_builder.h"

#include <algorithm>

namespace zevro::cachegen {
namespace {

// A file writer hands its bytes on in pieces of this size.
constexpr size_t kFlushSize = 1 << 20;
// Share of zero bytes in filler, in 1/256.
constexpr uint64_t kZeroShare = 102;

// Looking at one byte is enough, since each listed length is below 256 and its upper three bytes
// are zero.
bool IsLengthByte(unsigned char c) {
  for (uint32_t length : kContentTypeLengths) {
    if (c == length) return true;
  }
  return false;
}

}  // namespace

uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

uint64_t UrlOffsetInRecord(const Record& record, uint64_t gap) {
  uint64_t offset = record.local_name.size() + 1 + gap;
  // For a 12-character name, "text/html" and no gap this gives 12 + 1 + 4 + 9 + 1 = 27.
  if (!record.content_type.empty()) offset += 4 + record.content_type.size() + 1 + gap;
  return offset;
}

uint64_t RecordSize(const Record& record, uint64_t gap) {
  return UrlOffsetInRecord(record, gap) + record.url.size() + 1;
}

// Reducing the number first keeps the product within 64 bits. Digits come out lowest first: number
// 0 gives code 0x5EED = 24301, hence "1RI000" and the name "M01RI000.HTM". Numbers from 36^6 on
// repeat earlier names.
std::string MakeLocalName(uint64_t number, std::string_view extension) {
  constexpr uint64_t kNameSpace = 2176782336ULL;  // 36^6
  constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // A multiplier prime to 36 maps the numbers one to one onto the names and
  // spreads consecutive numbers apart, as the browser's names look.
  uint64_t code = (number % kNameSpace * 2654435761ULL + 0x5EEDULL) % kNameSpace;
  std::string name = "M0";
  char chars[6];
  for (char& c : chars) {
    c = kDigits[code % 36];
    code /= 36;
  }
  name.append(chars, 6);
  name += '.';
  name += extension;
  return name;
}

CacheIndexWriter::CacheIndexWriter(uint64_t seed) : random_(seed) {}

CacheIndexWriter::CacheIndexWriter(uint64_t seed, std::FILE* file) : random_(seed), file_(file) {
  buffer_.reserve(kFlushSize + 4096);
}

std::unique_ptr<CacheIndexWriter> CacheIndexWriter::CreateFile(const std::string& path,
                                                               uint64_t seed) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::unique_ptr<CacheIndexWriter>(new CacheIndexWriter(seed, file));
}

CacheIndexWriter::~CacheIndexWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

void CacheIndexWriter::Append(std::string_view bytes) {
  if (finished_) return;
  buffer_.append(bytes);
  // Keep the last four bytes written for the filler's checks.
  for (char c : bytes.substr(bytes.size() - std::min<size_t>(bytes.size(), 4))) {
    // The ranges overlap; std::copy allows this because the destination starts before the source.
    std::copy(tail_ + 1, tail_ + 4, tail_);
    tail_[3] = static_cast<unsigned char>(c);
  }
  FlushIfFull();
}

void CacheIndexWriter::FlushIfFull() {
  if (file_ == nullptr || buffer_.size() < kFlushSize) return;
  if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  // Counted and cleared even after a failed write, so offsets stay right and memory stays bounded;
  // failed_ carries the error to Finish.
  flushed_ += buffer_.size();
  buffer_.clear();
}

RecordOffsets CacheIndexWriter::AddRecord(const Record& record, uint64_t gap) {
  RecordOffsets offsets;
  offsets.local_name = offset();
  AddText(record.local_name);
  AddFiller(gap);
  offsets.content_type = offset();
  if (!record.content_type.empty()) {
    const uint64_t length = record.type_length.value_or(record.content_type.size() + 1);
    AddContentType(static_cast<uint32_t>(length), record.content_type);
    AddFiller(gap);
  }
  offsets.url = offset();
  AddText(record.url);
  return offsets;
}

bool CacheIndexWriter::AddRecordWithUrlAt(const Record& record, uint64_t url_offset) {
  // Uses the same zero gap as AddRecord below. With a lead of 27 and a URL wanted at 100, filler
  // runs up to 73.
  const uint64_t lead = UrlOffsetInRecord(record);
  if (url_offset < lead || !PadTo(url_offset - lead)) return false;
  AddRecord(record);
  return true;
}

void CacheIndexWriter::AddText(std::string_view text) {
  Append(text);
  // The explicit size is needed: built from the literal alone, the view would end before the zero
  // byte and be empty.
  Append(std::string_view("\0", 1));
}

void CacheIndexWriter::AddContentType(uint32_t length, std::string_view text) {
  const char bytes[4] = {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
                         static_cast<char>((length >> 16) & 0xFF),
                         static_cast<char>((length >> 24) & 0xFF)};
  Append(std::string_view(bytes, 4));
  AddText(text);
}

void CacheIndexWriter::AddRaw(std::string_view bytes) { Append(bytes); }

unsigned char CacheIndexWriter::FillerByte() {
  // A byte that, after tail_, neither starts nor completes a pattern; the
  // patterns are at most five bytes long, so four bytes of history suffice.
  const unsigned char* t = tail_;
  for (;;) {
    const uint64_t r = random_.Next();
    // The low eight bits decide whether the byte is zero, the higher ones choose among 1 to 255.
    const unsigned char b =
        (r & 0xFF) < kZeroShare ? 0 : static_cast<unsigned char>(1 + (r >> 8) % 255);
    if (t[3] == 'M' && b == '0') continue;
    // A 't' is refused right after 'h'; the second test covers an "ht" that was written as text
    // before the filler.
    if (b == 't' && (t[3] == 'h' || (t[2] == 'h' && t[3] == 't'))) continue;
    // Refuses the first, second or third zero after a length byte, wherever the earlier bytes came
    // from.
    if (b == 0 && (IsLengthByte(t[3]) || (IsLengthByte(t[2]) && t[3] == 0) ||
                   (IsLengthByte(t[1]) && t[2] == 0 && t[3] == 0))) {
      continue;
    }
    if (b != 0 && IsLengthByte(t[0]) && t[1] == 0 && t[2] == 0 && t[3] == 0) continue;
    return b;
  }
}

void CacheIndexWriter::AddFiller(uint64_t count) {
  if (finished_) return;
  for (uint64_t i = 0; i < count; ++i) {
    unsigned char b = FillerByte();
    // The last byte starts nothing that the next bytes could complete.
    while (i + 1 == count && (b == 'M' || b == 'h' || IsLengthByte(b))) b = FillerByte();
    buffer_.push_back(static_cast<char>(b));
    tail_[0] = tail_[1];
    tail_[1] = tail_[2];
    tail_[2] = tail_[3];
    tail_[3] = b;
    if (buffer_.size() >= kFlushSize) FlushIfFull();
  }
}

bool CacheIndexWriter::PadTo(uint64_t target) {
  if (target < offset()) return false;
  AddFiller(target - offset());
  return true;
}

bool CacheIndexWriter::Finish() {
  if (finished_) return !failed_;
  finished_ = true;
  if (file_ == nullptr) return true;
  if (!failed_ && !buffer_.empty() &&
      std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  flushed_ += buffer_.size();
  buffer_.clear();
  if (std::ferror(file_) != 0) failed_ = true;
  // Closing writes out what the C library still buffers, so a full disk may show only here.
  if (std::fclose(file_) != 0) failed_ = true;
  // Keeps the destructor from closing the file a second time.
  file_ = nullptr;
  return !failed_;
}

}  // namespace zevro::cachegen
