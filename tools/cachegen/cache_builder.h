// Writes synthetic cache indexes ("fat.db") in the shape the scanner reads:
// records of a local name, an optional 4-byte little-endian length with a
// content type, and a URL, each text ended by a zero byte, with binary
// filler between them. Used by the tests, the demo cache and the benchmark.
#ifndef ZEVRO_TOOLS_CACHEGEN_CACHE_BUILDER_H_
#define ZEVRO_TOOLS_CACHEGEN_CACHE_BUILDER_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zevro::cachegen {

// The length values the scanner takes as announcing a content type.
inline constexpr uint32_t kContentTypeLengths[] = {10, 11, 16, 25};

// A small deterministic generator (SplitMix64), so that the same seed gives
// the same bytes on every machine and library version.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next();
  // A value in [0, bound); bound > 0.
  uint64_t Below(uint64_t bound) { return Next() % bound; }
  // A value in [low, high]; low <= high.
  uint64_t Between(uint64_t low, uint64_t high) { return low + Below(high - low + 1); }

 private:
  uint64_t state_;
};

// One cached document as it appears in the cache index.
struct Record {
  std::string local_name;    // written as given, normally "M0" + the rest
  std::string content_type;  // empty: the record has no content-type field
  // The length written before the content type; by default the text's size
  // plus its zero byte (10 for "text/html"). Tests give wrong ones here.
  std::optional<uint32_t> type_length;
  std::string url;
};

// 0-based file offsets of a record's fields.
struct RecordOffsets {
  uint64_t local_name = 0;
  uint64_t content_type = 0;  // of the length field; equals url when there is none
  uint64_t url = 0;
};

// Appends the bytes of a cache index, in memory or streamed to a file.
// Filler is chosen so that it never forms, alone or with the bytes written
// just before it, a local name ("M0"), a URL ("htt") or a content type (a
// length of 10, 11, 16 or 25 as three zero bytes follow): whatever the scan
// finds in a generated index was put there on purpose.
class CacheIndexWriter {
 public:
  // Keeps every byte in memory; see bytes().
  explicit CacheIndexWriter(uint64_t seed);
  // Streams to `path`, created anew; nullptr when it cannot be created.
  static std::unique_ptr<CacheIndexWriter> CreateFile(const std::string& path, uint64_t seed);
  ~CacheIndexWriter();

  CacheIndexWriter(const CacheIndexWriter&) = delete;
  CacheIndexWriter& operator=(const CacheIndexWriter&) = delete;

  // The number of bytes written so far: the 0-based offset of the next one.
  uint64_t offset() const { return flushed_ + buffer_.size(); }

  // The whole index of an in-memory writer (a file writer's unflushed tail).
  const std::string& bytes() const { return buffer_; }

  // Local name, zero; length and content type, zero (when there is one);
  // URL, zero; with `gap` bytes of filler after the local name and after the
  // content type.
  RecordOffsets AddRecord(const Record& record, uint64_t gap = 0);
  // Filler up to the offset that puts the record's URL at `url_offset`,
  // then the record (no gaps). False, and nothing written, when that offset
  // is behind.
  bool AddRecordWithUrlAt(const Record& record, uint64_t url_offset);

  // One text and its zero byte.
  void AddText(std::string_view text);
  // The 4-byte little-endian `length`, the text and its zero byte.
  void AddContentType(uint32_t length, std::string_view text);
  // Bytes exactly as given, for crafted cases.
  void AddRaw(std::string_view bytes);
  // `count` bytes of filler: about 40% zero bytes, the rest spread over all
  // other values, never forming a pattern (above).
  void AddFiller(uint64_t count);
  // Filler up to the 0-based `target` offset. False, and nothing written,
  // when more than that has been written already.
  bool PadTo(uint64_t target);

  // Flushes and closes a file writer. True when every write succeeded (an
  // in-memory writer always succeeds). Further additions are dropped.
  bool Finish();

 private:
  CacheIndexWriter(uint64_t seed, std::FILE* file);
  void Append(std::string_view bytes);
  void FlushIfFull();
  unsigned char FillerByte();

  Random random_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool finished_ = false;
  uint64_t flushed_ = 0;
  std::string buffer_;
  // The last four bytes written, newest last, for the filler's checks.
  unsigned char tail_[4] = {0, 0, 0, 0};
};

// The distance from a record's start to its URL, and its whole size, as
// AddRecord writes it with `gap`.
uint64_t UrlOffsetInRecord(const Record& record, uint64_t gap = 0);
uint64_t RecordSize(const Record& record, uint64_t gap = 0);

// A local name of the browser's kind: "M0", six characters of A-Z and 0-9
// that differ for every `number` below 36^6, a dot and `extension`.
std::string MakeLocalName(uint64_t number, std::string_view extension);

}  // namespace zevro::cachegen

#endif  // ZEVRO_TOOLS_CACHEGEN_CACHE_BUILDER_H_
