/*
 * Compresses bytes into gzip members through one zlib stream, set up once and reset after each
 * member. Adding bytes and ending a member share one loop, which empties a fixed buffer into the
 * output file. The first failure is kept and makes later calls return false.
 */
#include "exporter/warc/gzip_members.h"

#include <zlib.h>

namespace zevro::exporter {
namespace {

// zlib's window of 2^15 bytes, with 16 added for a gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr size_t kOutputPiece = 256 * 1024;

}  // namespace

GzipMembers::GzipMembers(OutputFile& out)
    : out_(out), stream_(std::make_unique<z_stream>()), buffer_(kOutputPiece, '\0') {
  ready_ = deflateInit2(stream_.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                        kMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
  failed_ = !ready_;
}

GzipMembers::~GzipMembers() {
  if (ready_) deflateEnd(stream_.get());
}

bool GzipMembers::Deflate(std::string_view bytes, int flush) {
  if (failed_) return false;
  // zlib counts in 32 bits: large inputs go in slices.
  constexpr size_t kSlice = 1u << 30;
  // Runs once even without bytes, since End needs zlib called with Z_FINISH and no input.
  do {
    const size_t slice = bytes.size() < kSlice ? bytes.size() : kSlice;
    const bool last = slice == bytes.size();
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_->avail_in = static_cast<uInt>(slice);
    const int mode = last ? flush : Z_NO_FLUSH;
    int status = Z_OK;
    // A full buffer may mean that more output waits, so zlib is called until it leaves room; with
    // Z_FINISH also until Z_STREAM_END.
    do {
      stream_->next_out = reinterpret_cast<Bytef*>(buffer_.data());
      stream_->avail_out = static_cast<uInt>(buffer_.size());
      status = deflate(stream_.get(), mode);
      if (status == Z_STREAM_ERROR) {
        failed_ = true;
        return false;
      }
      const size_t produced = buffer_.size() - stream_->avail_out;
      if (produced > 0 && !out_.Append(std::string_view(buffer_.data(), produced))) {
        failed_ = true;
        return false;
      }
    } while (stream_->avail_out == 0 || (mode == Z_FINISH && status != Z_STREAM_END));
    bytes.remove_prefix(slice);
  } while (!bytes.empty());
  return true;
}

bool GzipMembers::Add(std::string_view bytes) {
  if (bytes.empty()) return !failed_;
  return Deflate(bytes, Z_NO_FLUSH);
}

bool GzipMembers::End() {
  if (!Deflate({}, Z_FINISH)) return false;
  // Keeps the stream's memory and settings, and makes the next bytes start a new gzip header.
  if (deflateReset(stream_.get()) != Z_OK) failed_ = true;
  return !failed_;
}

}  // namespace zevro::exporter
