/*
 * Walks a cache index block by block through a sliding buffer and writes one line for each URL
 * that follows a local name. The search has two states: it looks for M0 and keeps the text there,
 * then for htt, which ends the record. The state and the kept text outlive a block, so a name and
 * its URL may lie in different blocks. Lines gather in a string that goes out in large writes, and
 * a failed read or write turns the result into nothing.
 */
#include "bench/scan/minimal_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/emptied_file.h"
#include "scanner/scan.h"
#include "shared/index_file.h"
#include "shared/short_string.h"

namespace zevro::bench {
namespace {

constexpr size_t kPiece = 1 << 20;
constexpr size_t kStep = BlockSize - BlockOverlap;
constexpr size_t kOutFlush = 1 << 20;

// Reads until `size` bytes are in or the file ends; -1 on an error.
ssize_t ReadFull(int fd, unsigned char* to, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, to + got, size - got);
    if (n < 0) return -1;
    // Only 0 means the end of the file; a short read just goes on. The caller takes a count below
    // `size` as the end.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool WriteAllOut(int fd, const std::string& out) {
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<uint64_t> MinimalScan(const std::string& index_path, const std::string& out_path) {
  const int in = ::open(index_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::nullopt;
  const int emptied = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (emptied < 0) {
    ::close(in);
    return std::nullopt;
  }
  const int out_fd = WritableAfterEmptying(emptied);  // as zevscan writes its files
  // A refill keeps less than one block, so more than kPiece bytes of room are left for the read.
  std::vector<unsigned char> buffer(kPiece + BlockSize);
  unsigned char* const buf = buffer.data();
  uint64_t buf_base = 0;  // file offset of buf[0]
  size_t have = 0;        // bytes in buf
  bool at_end = false;
  bool ok = true;
  std::string out;
  std::string local;
  bool http = false;
  uint64_t lines = 0;

  for (uint64_t base = 0;; base += kStep) {
    // The block's bytes in the buffer: keep what it shares, read a piece.
    if (!at_end && base + BlockSize > buf_base + have) {
      // The block before was full, so base is at most buf_base + have and have - keep_from cannot
      // wrap.
      const size_t keep_from = static_cast<size_t>(base - buf_base);
      std::memmove(buf, buf + keep_from, have - keep_from);
      have -= keep_from;
      buf_base = base;
      const ssize_t got = ReadFull(in, buf + have, buffer.size() - have);
      if (got < 0) {
        ok = false;
        break;
      }
      have += static_cast<size_t>(got);
      at_end = have < buffer.size();
    }
    const unsigned char* b = buf + (base - buf_base);
    const size_t available = static_cast<size_t>(buf_base + have - base);
    const size_t n = std::min(available, BlockSize);
    // A file that ends exactly with a block gets one more, holding only the overlap, so its last
    // positions are walked too.
    const bool last = n < BlockSize;
    // Matches start before the limit. The overlap behind it is only looked into, and the next
    // block walks it as its own beginning, so no position is searched twice.
    const size_t limit = last ? n : n - BlockOverlap;
    auto text_at = [&](size_t at, std::string* text) {
      const size_t room = std::min(n - at, ShortString::kMaxLength);
      const void* zero = std::memchr(b + at, 0, room);
      const size_t length =
          zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - (b + at)) : room;
      text->assign(reinterpret_cast<const char*>(b + at), length);
    };
    size_t i = 0;
    while (i < limit) {
      if (!http) {
        const void* m = std::memchr(b + i, 'M', limit - i);
        if (m == nullptr) break;
        i = static_cast<size_t>(static_cast<const unsigned char*>(m) - b);
        if (i + 1 < n && b[i + 1] == '0') {
          text_at(i, &local);
          http = true;
        }
        ++i;
        continue;
      }
      // The URL ends the record; its content type is the report's alone.
      const void* h = std::memchr(b + i, 'h', limit - i);
      if (h == nullptr) break;
      i = static_cast<size_t>(static_cast<const unsigned char*>(h) - b);
      if (!(i + 2 < n && b[i + 1] == 't' && b[i + 2] == 't')) {
        ++i;
        continue;
      }
      // Positions count from 1: a URL at file offset 599 is written with 600.
      AppendIndexLine(base + i + 1, local, &out);
      ++lines;
      if (out.size() >= kOutFlush) {
        if (!WriteAllOut(out_fd, out)) ok = false;
        out.clear();
      }
      http = false;
      ++i;
    }
    if (last) break;
  }
  if (ok && !WriteAllOut(out_fd, out)) ok = false;
  if (::close(out_fd) != 0) ok = false;
  ::close(in);
  if (!ok) return std::nullopt;
  return lines;
}

}  // namespace zevro::bench
