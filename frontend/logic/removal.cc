#include "frontend/logic/removal.h"

#include <algorithm>
#include <memory>

#include "frontend/logic/fold.h"
#include "scanner/scan.h"
#include "shared/index_file.h"
#include "shared/program_files.h"

namespace zevro {
namespace {

// The cache index seen only up to `end`: the scan then stops soon after the
// position it has to prove instead of reading the whole file.
class PrefixFile final : public ReadableFile {
 public:
  PrefixFile(ReadableFile& base, uint64_t end) : base_(base), end_(end) {}
  int64_t ReadAt(uint64_t offset, void* buf, size_t n) override {
    if (offset >= end_) return 0;
    return base_.ReadAt(offset, buf, static_cast<size_t>(std::min<uint64_t>(n, end_ - offset)));
  }

 private:
  ReadableFile& base_;
  uint64_t end_;
};

// Keeps the local name of the index line at one position, and the position
// of the line before it; nothing else of the scan matters for the pairing.
class PairingAt final : public ScanListener {
 public:
  explicit PairingAt(uint64_t position) : position_(position) {}
  void OnIndexLine(uint64_t position, std::string_view local_name) override {
    if (position == position_) local_name_ = ShortString(local_name);
    if (position < position_) previous_ = position;
  }
  bool CachedFileExists(std::string_view) override { return false; }
  void OnReportEntry(const ReportEntry&) override {}
  const std::optional<ShortString>& local_name() const { return local_name_; }
  // The 1-based position of the URL before, 0 when there is none.
  uint64_t previous() const { return previous_; }

 private:
  uint64_t position_;
  std::optional<ShortString> local_name_;
  uint64_t previous_ = 0;
};

// The length bytes that begin a content type.
bool IsContentTypeLength(unsigned char byte) {
  return byte == 10 || byte == 11 || byte == 16 || byte == 25;
}

// The scan takes each text where its pattern begins, even inside a text it
// took before: an "M0" inside a URL-like text ("htt..." up to its zero
// byte) becomes the next record's local name, and an "htt" inside the
// record's content type becomes its URL, paired with that record's name.
// Either way a URL is paired with the file of another page. True when the
// pairing of the URL at the 0-based offset `url`, whose local name the scan
// took after the 0-based offset `from` (the URL before, or the start), came
// about so; also when it cannot be told (a read failed).
bool PairingTakenFromInsideAText(ReadableFile& cache_index, uint64_t from, uint64_t url) {
  std::string chunk(16 * 1024, '\0');
  bool htt_in_text = false;  // an "htt" since the last zero byte, before the name
  std::optional<uint64_t> name_at;
  bool type_found = false;
  bool in_type = false;                  // inside the content type's text
  unsigned char last[4] = {0, 0, 0, 0};  // the four bytes before, last[3] the nearest
  for (uint64_t offset = from; offset < url;) {
    const int64_t got = cache_index.ReadAt(
        offset, chunk.data(), static_cast<size_t>(std::min<uint64_t>(chunk.size(), url - offset)));
    if (got <= 0) return true;
    for (int64_t i = 0; i < got; ++i) {
      const uint64_t at = offset + static_cast<uint64_t>(i);
      const auto byte = static_cast<unsigned char>(chunk[static_cast<size_t>(i)]);
      if (!name_at) {
        if (at > from && last[3] == 'M' && byte == '0') {
          if (htt_in_text) return true;
          name_at = at - 1;
        } else {
          if (byte == 0) htt_in_text = false;
          if (last[2] == 'h' && last[3] == 't' && byte == 't') htt_in_text = true;
        }
      } else {
        if (byte == 0) in_type = false;
        // The content-type test at the position 4 bytes back, made from
        // the position after the "M" on, until a content type is found.
        if (!type_found && at >= *name_at + 5 && IsContentTypeLength(last[0]) && last[1] == 0 &&
            last[2] == 0 && last[3] == 0 && byte != 0) {
          type_found = true;
          in_type = true;
        }
      }
      last[0] = last[1];
      last[1] = last[2];
      last[2] = last[3];
      last[3] = byte;
    }
    offset += static_cast<uint64_t>(got);
  }
  return !name_at || in_type;
}

}  // namespace

std::optional<ShortString> CheckClipboardText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text.size() > kMaxClipboardText) return std::nullopt;
  ShortString folded = FoldText(ShortString(text));
  if (!folded.view().starts_with(kRemovableUrlPrefix)) return std::nullopt;
  return folded;
}

IndexLookup FindIndexLine(ReadableFile& index_file, int64_t position, size_t chunk_size) {
  IndexLookup result;
  if (chunk_size == 0) chunk_size = 1;
  // Text not yet split into lines; it always begins at the start of a line.
  std::string pending;
  std::string chunk(chunk_size, '\0');
  uint64_t offset = 0;
  for (bool at_end = false; !at_end;) {
    const int64_t got = index_file.ReadAt(offset, chunk.data(), chunk_size);
    if (got < 0) {
      result.readable = false;
      return result;
    }
    at_end = got == 0;
    offset += static_cast<uint64_t>(got);
    pending.append(chunk.data(), static_cast<size_t>(got));

    // The lines known to be whole: those up to the last CR that has a byte
    // after it, so that it is known whether an LF belongs to its end.
    size_t whole = pending.size();
    if (!at_end) {
      whole = 0;
      if (pending.size() >= 2) {
        const size_t cr = pending.rfind('\r', pending.size() - 2);
        if (cr != std::string::npos) whole = cr + 1 + (pending[cr + 1] == '\n' ? 1 : 0);
      }
    }
    IndexFileReader reader(std::string_view(pending).substr(0, whole));
    ShortString line;
    while (reader.Next(&line)) {
      const IndexLine parsed = ParseIndexLine(line.view());
      // Positions are at least 1, so a malformed number (0) never acts; one
      // beyond the 32-bit range equals no line's number.
      if (position >= 1 && int64_t{parsed.number} == position) {
        result.found = true;
        result.local_name = parsed.local_name;
        return result;
      }
    }
    pending.erase(0, whole);
    // What is left is the start of one line, perhaps with its CR last. A
    // line keeps only its first 255 characters, so the rest up to the CR
    // need not be held.
    const bool cr_last = !pending.empty() && pending.back() == '\r';
    const size_t text = pending.size() - (cr_last ? 1 : 0);
    if (text > ShortString::kMaxLength) {
      pending.erase(ShortString::kMaxLength, text - ShortString::kMaxLength);
    }
  }
  return result;
}

bool ScanPairsAt(ReadableFile& cache_index, int64_t position, const ShortString& local_name) {
  if (position < 1) return false;
  // The scan decides at a position from the bytes there and from the texts
  // before it, each at most 255 characters; with the overlap of its blocks
  // beyond that, the scan of this prefix examines the position and collects
  // every text before it exactly as the scan of the whole file does.
  const uint64_t end = static_cast<uint64_t>(position) + ShortString::kMaxLength + 2 * BlockOverlap;
  PrefixFile prefix(cache_index, end);
  PairingAt pairing(static_cast<uint64_t>(position));
  if (!ScanCacheIndex(prefix, 0, ScanState::kLocalName, pairing)) return false;
  if (pairing.local_name() != local_name) return false;
  // The local name lies between the URL before (or the start) and this one.
  const uint64_t from = pairing.previous() == 0 ? 0 : pairing.previous() - 1;
  return !PairingTakenFromInsideAText(cache_index, from, static_cast<uint64_t>(position) - 1);
}

RemovalResult RemoveCachedFile(Env& env, const std::string& cache_directory,
                               const ShortString& url_to_remove,
                               const std::optional<std::string>& index_file_path,
                               CacheIndexSearch& search, ShortString* deleted_name) {
  const std::string cache_index_path = cache_directory + std::string(kCacheIndexFileName);
  const std::unique_ptr<ReadableFile> cache_index = OpenCacheIndex(env, cache_index_path);
  if (cache_index == nullptr) return RemovalResult::kNoCacheIndex;
  const std::unique_ptr<ReadableFile> index_file =
      index_file_path ? env.Open(*index_file_path, OpenMode::kReadOnly) : nullptr;
  if (index_file == nullptr) return RemovalResult::kNoIndexFile;

  // Positions in the index file hold only for the cache index that was
  // scanned; a cache index changed since then may hold another URL there.
  const std::optional<int64_t> index_time = env.ModificationTime(*index_file_path);
  const std::optional<int64_t> cache_time = env.ModificationTime(cache_index_path);
  if (!index_time || !cache_time || *cache_time > *index_time) {
    return RemovalResult::kStaleIndexFile;
  }

  const int64_t position = search.FindInCacheIndex(cache_index.get(), kRemovalSearchStart,
                                                   url_to_remove, MatchEnd::kEndOfText);
  if (!search.found()) return RemovalResult::kUrlNotFound;

  const IndexLookup line = FindIndexLine(*index_file, position);
  if (!line.readable) return RemovalResult::kNoIndexFile;
  if (!line.found) return RemovalResult::kNoMatchingLine;
  if (!IsPlainDosFileName(line.local_name.view())) return RemovalResult::kBadLocalName;
  const std::string path = cache_directory + "/" + line.local_name.str();
  if (path.size() > kMaxRemovalPath) return RemovalResult::kPathTooLong;
  if (!ScanPairsAt(*cache_index, position, line.local_name)) return RemovalResult::kNotProven;
  if (deleted_name != nullptr) *deleted_name = line.local_name;
  if (env.Delete(path)) return RemovalResult::kDeleted;
  return env.EntryExists(path) ? RemovalResult::kDeleteRefused : RemovalResult::kAlreadyGone;
}

}  // namespace zevro
