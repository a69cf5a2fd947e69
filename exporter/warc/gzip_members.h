// A file of gzip members (RFC 1952), one after the other, as a WARC file
// keeps its records: each member is a whole gzip stream of its own, so that
// a reader can start at any member. Compressed by zlib; the members carry
// no name and no time, so that the same bytes give the same file.
#ifndef ZEVRO_EXPORTER_WARC_GZIP_MEMBERS_H_
#define ZEVRO_EXPORTER_WARC_GZIP_MEMBERS_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/output_tree.h"

struct z_stream_s;  // zlib's, kept out of this header

namespace zevro::exporter {

class GzipMembers {
 public:
  // Writes into `out`, which must outlive this object.
  explicit GzipMembers(OutputFile& out);
  ~GzipMembers();
  GzipMembers(const GzipMembers&) = delete;
  GzipMembers& operator=(const GzipMembers&) = delete;

  // Adds bytes to the member being written (a member begins with the first
  // bytes after the last End). False once anything has failed.
  bool Add(std::string_view bytes);
  // Ends the member. False once anything has failed.
  bool End();

 private:
  bool Deflate(std::string_view bytes, int flush);

  OutputFile& out_;
  std::unique_ptr<z_stream_s> stream_;
  bool ready_ = false;
  bool failed_ = false;
  std::string buffer_;
};

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_WARC_GZIP_MEMBERS_H_
