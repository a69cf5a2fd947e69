// Writing a file that was just emptied by truncation, as a scan writes its
// report and its index file over the ones of the scan before.
//
// ext4 writes such a file out to disk as soon as the descriptor that emptied
// it is closed (its guard for programs that replace a file's contents without
// fsync). That forced write-out, and the next run's truncation waiting for
// it, cost a scan about as much as all its reading of the cache index. The
// file is therefore written through a second open of the same file, and the
// descriptor that emptied it is closed while the file is still empty; the
// kernel then writes the new contents out in its own time. A run that is
// killed leaves the same as before: the file holds what was written so far.
#ifndef ZEVRO_PLATFORM_EMPTIED_FILE_H_
#define ZEVRO_PLATFORM_EMPTIED_FILE_H_

namespace zevro {

// Takes `emptied`, a descriptor open for writing on a file just truncated to
// nothing, and gives a descriptor to write the file through: a new one on
// the same file (and `emptied` closed), or `emptied` itself where the file
// cannot be opened again (no /proc).
int WritableAfterEmptying(int emptied);

}  // namespace zevro

#endif  // ZEVRO_PLATFORM_EMPTIED_FILE_H_
