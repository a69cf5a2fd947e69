// A listing of a whole directory tree, to show that a run changed nothing
// but the files it may change: every entry with its kind and permission
// bits, a file with its size and a hash of its content, a link with its
// target. Links are listed, never followed.
#ifndef ZEVRO_TESTS_SUPPORT_TREE_LISTING_H_
#define ZEVRO_TESTS_SUPPORT_TREE_LISTING_H_

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zevro {

// Relative path -> description of the entry.
using TreeListing = std::map<std::string, std::string>;

TreeListing ListTree(const std::filesystem::path& root);

// The relative paths that differ between two listings: changed, added or
// gone, in path order.
std::vector<std::string> ChangedEntries(const TreeListing& before, const TreeListing& after);

}  // namespace zevro

#endif  // ZEVRO_TESTS_SUPPORT_TREE_LISTING_H_
