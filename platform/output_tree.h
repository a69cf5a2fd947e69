// A directory tree that a program writes into, and nothing outside it. Every
// directory and file is made below one root, reached name by name from the
// root's open directory and never through a symbolic link: a link, or a
// file where a directory is needed, inside the tree is removed and a
// directory made in its place, so that no existing entry can lead a write
// out of the root. A file is written under a temporary name beside its
// place and renamed over it when it is whole: an existing entry of the name
// (a file, a link, a hard link to a file elsewhere) is replaced as an entry,
// never written through, and a reader never sees a torn file.
//
// Names are single path components: not empty, not "." or "..", without
// '/' or a zero byte. Temporary names are those of
// platform/temporary_files.h (".zevexport-PID-N"), which the program's own
// names never are; a signal that ends the run removes them.
//
// What the tree holds already can be walked, read and removed, also never
// through a link, so that a caller can tell its own files from anyone
// else's before it writes.
#ifndef ZEVRO_PLATFORM_OUTPUT_TREE_H_
#define ZEVRO_PLATFORM_OUTPUT_TREE_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env.h"

namespace zevro {

// A file being written; it appears under its name only through Commit.
class OutputFile {
 public:
  // Removes the temporary file unless it was committed.
  virtual ~OutputFile() = default;
  // Appends bytes. False once anything has failed.
  virtual bool Append(std::string_view bytes) = 0;
  // Closes the file and puts it in its place. False when this or any
  // earlier step failed (the temporary file is then removed).
  virtual bool Commit() = 0;
};

class OutputTree {
 public:
  virtual ~OutputTree() = default;
  // Begins the file `name` in the directory `directories` below the root,
  // making each directory that is missing. nullptr when a name is not a
  // single component or the directory or file cannot be made.
  virtual std::unique_ptr<OutputFile> Create(const std::vector<std::string>& directories,
                                             const std::string& name) = 0;

  enum class EntryKind {
    kDirectory,       // a directory (never a link to one)
    kOther,           // a file, a link, or anything else
    kTemporary,       // a regular file of the temporary name pattern, not stale
    kStaleTemporary,  // one that a run no longer alive left (see temporary_files.h)
  };
  enum class WalkStep { kSkip, kEnter, kStop };
  using WalkVisitor = std::function<WalkStep(const std::vector<std::string>& directories,
                                             const std::string& name, EntryKind kind)>;
  // Hands every entry below the root to `visit`, each directory's entries
  // in byte order of their names, a directory's contents right after it
  // when `visit` asks to enter it (only a directory is entered). False when
  // a directory could not be read, or `visit` stopped the walk.
  virtual bool Walk(const WalkVisitor& visit) = 0;

  // Opens the regular file `name` of the root for reading (not a link);
  // nullptr when there is none.
  virtual std::unique_ptr<ReadableFile> Open(const std::string& name) = 0;

  // Removes the entry `name` in the directory `directories` below the root,
  // reached as Create reaches it but making nothing and never through a
  // link: a file or link as an entry, a directory only when it is empty.
  // For a run that takes back what it wrote, or what an earlier run wrote.
  // False when nothing was removed.
  virtual bool Remove(const std::vector<std::string>& directories, const std::string& name) = 0;
  // Removes the temporary file `name` of `directories` if it is still one
  // that a dead run left.
  virtual void RemoveIfStale(const std::vector<std::string>& directories,
                             const std::string& name) = 0;
};

// The tree below the directory `root`, which is created (one level) when
// missing and `create_root` is set. A link as `root` itself is followed:
// that is the caller's choice of directory. nullptr when it cannot be
// opened as a directory.
std::unique_ptr<OutputTree> OpenOutputTree(const std::string& root, bool create_root);

// True for a name that a tree accepts: not empty, not "." or "..", no '/'
// and no zero byte.
bool IsSingleComponent(std::string_view name);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_OUTPUT_TREE_H_
