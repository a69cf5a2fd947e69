/*
 * Takes a file of concatenated gzip members apart, and compresses bytes for tests, wholly in
 * memory with zlib. Each member gets a fresh inflate stream that starts where the previous one
 * stopped reading.
 */
#include "tests/support/gzip_members.h"

#include <zlib.h>

namespace zevro {

std::vector<GzipMember> ReadGzipMembers(const std::string& file, bool* ok) {
  std::vector<GzipMember> members;
  *ok = true;
  size_t at = 0;
  while (at < file.size()) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) break;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data() + at));
    stream.avail_in = static_cast<uInt>(file.size() - at);
    GzipMember member;
    member.offset = at;
    int status = Z_OK;
    while (status == Z_OK) {
      char buffer[16384];
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      status = inflate(&stream, Z_NO_FLUSH);
      member.bytes.append(buffer, sizeof buffer - stream.avail_out);
    }
    // What inflate left unread belongs to the next member: with 100 bytes in the file, a start at
    // 40 and 25 left over, this member took 35 and the next begins at 75.
    const size_t used = file.size() - at - stream.avail_in;
    inflateEnd(&stream);
    // Input that is cut short or is not gzip ends the loop with an error status. The whole members
    // before it are still returned.
    if (status != Z_STREAM_END) {
      *ok = false;
      return members;
    }
    members.push_back(std::move(member));
    at += used;
  }
  return members;
}

std::string Compressed(const std::string& bytes, int window) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, window, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // Room for the worst case, so that one deflate call with Z_FINISH can complete the stream; the
  // string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return status == Z_STREAM_END ? out : std::string();
}

}  // namespace zevro
