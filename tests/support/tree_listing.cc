/*
 * Turns a directory tree into a map from relative path to a one-line description, and compares two
 * such maps. A test lists the tree before and after a run and hands both to ChangedEntries.
 * Whatever the descriptions leave out, such as modification times, does not count as a change.
 */
#include "tests/support/tree_listing.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace zevro {

namespace fs = std::filesystem;

TreeListing ListTree(const fs::path& root) {
  TreeListing listing;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    struct stat st;
    // lstat describes a link itself, so a dangling link is listed too.
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::ostringstream entry;
    // Mode 0644 owned by user 1000 gives "644 1000 ".
    entry << std::oct << (st.st_mode & 07777) << std::dec << ' ' << st.st_uid << ' ';
    if (S_ISLNK(st.st_mode)) {
      entry << "link " << fs::read_symlink(path, error).string();
    } else if (S_ISDIR(st.st_mode)) {
      entry << "directory";
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      std::stringstream content;
      content << in.rdbuf();
      entry << "file " << st.st_size << ' ' << std::hex << std::hash<std::string>()(content.str());
    } else {
      entry << "other " << (st.st_mode & S_IFMT);
    }
    // Lexically: fs::relative would resolve a link and list it under its target.
    listing[path.lexically_relative(root).string()] = entry.str();
  }
  return listing;
}

std::vector<std::string> ChangedEntries(const TreeListing& before, const TreeListing& after) {
  std::vector<std::string> changed;
  for (const auto& [path, entry] : before) {
    auto found = after.find(path);
    if (found == after.end() || found->second != entry) changed.push_back(path);
  }
  // Paths in both maps were compared above, so this adds new ones without repeating any.
  for (const auto& [path, entry] : after) {
    if (before.count(path) == 0) changed.push_back(path);
  }
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace zevro
