// The members of a file of gzip members, each decompressed on its own with
// zlib: what a reader that starts at any member finds there.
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

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_GZIP_MEMBERS_H_
