// The members of a file of gzip members, each decompressed on its own with
// zlib: what a reader that starts at any member finds there. And bytes
// compressed as a server compressed a body.
#ifndef ZEVRO_TESTS_SUPPORT_GZIP_MEMBERS_H_
#define ZEVRO_TESTS_SUPPORT_GZIP_MEMBERS_H_

#include <string>
#include <vector>

namespace zevro {

struct GzipMember {
  size_t offset = 0;  // where it begins in the file
  std::string bytes;  // what it decompresses to
};

// Every member of `file` in order; false in `ok` when the file does not end
// with a whole member.
std::vector<GzipMember> ReadGzipMembers(const std::string& file, bool* ok);

// The forms a body's compression takes, as zlib's window bits name them.
inline constexpr int kGzipForm = 15 + 16;
inline constexpr int kZlibForm = 15;         // HTTP's deflate
inline constexpr int kRawDeflateForm = -15;  // deflate as many servers sent it

// `bytes` compressed by zlib (level 9) in the form `window`.
std::string Compressed(const std::string& bytes, int window);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_GZIP_MEMBERS_H_
