// The file services of the platform, behind one small interface so that the
// program logic never touches the operating system directly. PosixEnv() is
// the real one; tests use MemEnv (tests/support) or wrap an Env to inject
// faults.
//
// Paths are bytes in the file system's encoding, joined with '/'. Names are
// compared without regard to case: a path that does not exist as given is
// looked up once more, component by component, case-blind (ASCII letters
// only), in directory listings that are read once and kept while the
// directory is unchanged. A path that holds a zero byte names no file: every
// call on it fails, since the system would read it only up to that byte.
#ifndef ZEVRO_PLATFORM_ENV_H_
#define ZEVRO_PLATFORM_ENV_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevro {

// How a file is opened for reading.
enum class OpenMode {
  kReadWrite,  // the platform's default mode: asks for reading and writing
  kReadOnly,
};

// Whether a symbolic link as the last component is followed.
enum class Links {
  kFollow,
  kNoFollow,
  // Followed only when its target, with every link resolved, lies inside the
  // directory that holds the link (or a directory below it).
  kInsideDirectory,
};

// Why an open gave no file.
enum class OpenError {
  kNone,    // the file is open
  kNoFile,  // no file to use under the name: absent, no permission, read-only
            // for a read-and-write open, not a regular file, or a link that
            // may not be followed
  kFailed,  // the system could not open it for another reason (no file
            // descriptor or memory left, an input/output error)
};

// A file open for reading by position. Reads see the bytes the file held
// when it was opened: a file that grows afterwards reads as it was, and one
// that shrinks ends where it ends now.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Reads up to `n` bytes from 0-based `offset` into `buf`. Returns the count
  // read (0 at or past the end), or -1 when the read fails.
  virtual int64_t ReadAt(uint64_t offset, void* buf, size_t n) = 0;
  // The size the file had when it was opened, when known: reads that end
  // before it tell of a file cut short meanwhile.
  virtual std::optional<uint64_t> SizeAtOpen() { return std::nullopt; }
};

// A file open for writing, created anew. Writes whole records (lines): a
// record is either stored whole or the file fails. After a failure every
// later call fails too, and the file is cut back to its last whole record.
// Records may be buffered, so a failure can come to light at a later call
// than the Append of the record that failed; StoredSize then tells which
// record that was.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Appends one record. False once anything has failed.
  virtual bool Append(std::string_view record) = 0;
  // A record made in place, in the file's own buffer, instead of being
  // copied there: BeginRecord gives the text to append the record's bytes
  // to (what it already holds is left as it is), EndRecord ends the record
  // there, with Append's result. This form makes the record in a text of
  // its own and hands it to Append.
  virtual std::string& BeginRecord();
  virtual bool EndRecord();
  // Writes every buffered record. False when this or any earlier write
  // failed.
  virtual bool Flush() = 0;
  // The bytes of the records that have reached the file whole, buffered
  // ones not counted; after a failure, the end of the last record stored
  // whole. Always the end of a record. Also valid after Close.
  virtual uint64_t StoredSize() = 0;
  // Keeps the first `size` bytes (the end of a record appended before) and
  // drops the rest, buffered or stored: the buffered records before `size`
  // are written first. Afterwards the file counts as failed. False when the
  // file could not be brought to `size` (StoredSize then tells where it
  // ends).
  virtual bool CutBack(uint64_t size) = 0;
  // Flushes and closes. False when this or any earlier write failed. Further
  // calls after Close are failures.
  virtual bool Close() = 0;

 private:
  std::string record_;  // the record of the default BeginRecord
};

// What a directory entry is, as a listing tells it.
enum class EntryKind : uint8_t {
  kRegularFile,
  kOther,    // a directory, link, FIFO, device or socket
  kUnknown,  // the listing does not say
};

// A directory held open, whose entries are looked at relative to it: a
// name is looked up in the directory that was opened, without walking its
// path each time. Names are bare names of entries, compared exactly (a
// case-blind look-up is the caller's, from List).
class Directory {
 public:
  virtual ~Directory() = default;
  // Last-modification time of the directory in nanoseconds since the
  // epoch, or nullopt.
  virtual std::optional<int64_t> ModificationTime() = 0;
  // Hands each of its entries (every kind, without "." and ".."), in no set
  // order, to `take` as it is read, so that a large directory is never held
  // whole: the entry's name (valid during the call) and what it is. False
  // when it cannot be read.
  virtual bool ForEachEntry(const std::function<void(std::string_view, EntryKind)>& take) = 0;
  // True when an entry of any kind is there under `name`; a link is not
  // followed.
  virtual bool EntryExists(const std::string& name) = 0;
  // Opens the regular file `name` for reading: never through a link, never
  // blocking. `listed` is what a listing said the entry is; unless it said a
  // regular file, the entry is looked at first, so that a directory, FIFO or
  // device is never opened. nullptr for anything but a regular file.
  virtual std::unique_ptr<ReadableFile> OpenFile(const std::string& name,
                                                 EntryKind listed = EntryKind::kUnknown) = 0;
  // Whether a call above has failed for a reason of the system (no file
  // descriptor or memory left, an input/output error) rather than for an
  // entry's absence, kind or permissions, which the calls' results do not
  // tell apart.
  virtual bool failed() const { return false; }
};

struct LocalDate {
  int day = 1;    // 1..31
  int month = 1;  // 1..12
  int year = 1970;
};

class Env {
 public:
  virtual ~Env() = default;

  // Opens an existing regular file for reading. What the name is, is looked
  // at before anything is opened: a directory, a FIFO, a device or a link
  // that `links` does not allow is never opened. In the read-and-write mode
  // a file with no write permission bit for anyone counts as read-only and
  // fails, whoever runs the program (as the read-only attribute would). The
  // empty path is the standard input, which is always open; reading it
  // yields nothing. nullptr on failure.
  virtual std::unique_ptr<ReadableFile> Open(const std::string& path, OpenMode mode,
                                             Links links = Links::kFollow) = 0;

  // Open, telling in `*error` why it failed. This form takes every failure
  // of Open as kNoFile; the real Env tells the failures apart.
  virtual std::unique_ptr<ReadableFile> OpenWithError(const std::string& path, OpenMode mode,
                                                      Links links, OpenError* error);

  // Creates a file for writing, or replaces the content of an existing one
  // (found without regard to case). Never written through a link: a link
  // under the name is removed and a new file created in its place. Opened
  // without blocking and only as a regular file: a directory, FIFO or
  // device under the name fails. nullptr on failure.
  virtual std::unique_ptr<WritableFile> Create(const std::string& path) = 0;

  // Creates `path` as a new empty file (never over an existing entry, never
  // through a link), closes it and removes it again when the entry there is
  // still the file it created. True when the creation succeeded. This form
  // is built on EntryExists, Create and Delete, for Envs without races.
  virtual bool CreateProbe(const std::string& path);

  // True when a directory entry of any kind (file, directory, link, device)
  // exists under `path`; a link is not followed.
  virtual bool EntryExists(const std::string& path) = 0;

  // The names of the entries of directory `path` (every kind, without "."
  // and ".."), or nullopt when it cannot be read.
  virtual std::optional<std::vector<std::string>> ListDirectory(const std::string& path) = 0;

  // The same names, each handed to `take` as it is read and in no order,
  // so that a large directory is never held whole; false when the
  // directory cannot be read. This form is built on ListDirectory.
  virtual bool ForEachName(const std::string& path,
                           const std::function<void(std::string_view)>& take);

  // The directory `path` (found without regard to case), held open. Never
  // nullptr: a directory that cannot be opened gives one whose calls fail
  // as they would on its path. This form is built on ModificationTime,
  // ForEachName, EntryExists and Open of `path` + "/" + name.
  virtual std::unique_ptr<Directory> OpenDirectory(const std::string& path);

  // Removes the entry `path` (a link is removed as a link, never followed);
  // a directory is not removed. False on failure.
  virtual bool Delete(const std::string& path) = 0;

  // The whole content of a regular file of at most `max_bytes`, or nullopt
  // when it cannot be read or is larger.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path, size_t max_bytes) = 0;

  // Replaces the file `path` by `contents` atomically: a new file is written
  // beside it and renamed over it, so that readers see the old or the new
  // content, never a torn one. An existing file that may not be opened for
  // writing is left untouched and the call fails. False on any failure.
  virtual bool ReplaceFile(const std::string& path, std::string_view contents) = 0;

  // `path` as the other calls find it: each component that does not exist
  // as given is the entry that matches it without regard to case. This
  // form gives `path` as it is.
  virtual std::string FoundPath(const std::string& path) { return path; }

  // Last-modification time in nanoseconds since the epoch, or nullopt.
  virtual std::optional<int64_t> ModificationTime(const std::string& path) = 0;

  // The current local date.
  virtual LocalDate Today() = 0;
};

// The process-wide Env of the operating system. Its first use makes the
// process ignore the file-size-limit signal (SIGXFSZ), so that a write past
// the limit fails like any other failed write instead of ending the process.
Env& PosixEnv();

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_ENV_H_
