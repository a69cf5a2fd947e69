// The HTTP/1.0 messages that a cache record stands for, rebuilt for a WARC
// file from what the record holds (the cache keeps no HTTP headers):
//
//   HTTP/1.0 200 OK
//   Content-Type: TYPE[; charset=CHARSET]   when the record has a type; the
//                                           charset when it has one and the
//                                           type names none
//   Content-Encoding: ENCODING              when the record has one
//   Content-Length: SIZE                    of the cached file
//   Last-Modified: DATE                     RFC 1123, when the record has one
//
// and, for the answer to a form (a POST record), the request:
//
//   POST PATH HTTP/1.0                      the address's path and query, or
//                                           the whole address without "//"
//   Host: HOST
//   the record's stored POST headers, one "Name: value" line each, without
//   Content-Length (the form's body is not in the cache, only its MD5)
//
// Values from the cache lose every control character, so that no value can
// end its line or add one; addresses have the bytes a URI cannot hold
// percent-encoded.
#ifndef ZEVRO_EXPORTER_WARC_HTTP_HEAD_H_
#define ZEVRO_EXPORTER_WARC_HTTP_HEAD_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "cacheindex/cache_record.h"

namespace zevro::exporter {

// The head of the response, up to and with its empty line.
std::string ResponseHead(const cacheindex::CacheRecord& record, uint64_t file_size);

// The head of the request of a POST record, up to and with its empty line.
std::string RequestHead(const cacheindex::CacheRecord& record);

// `value` without control characters and without spaces at its ends: a
// header field's value that can neither end its line nor add one.
std::string HeaderValue(std::string_view value);

// "Tue, 10 Jun 1997 06:00:35 GMT".
std::string HttpDate(int32_t seconds);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_WARC_HTTP_HEAD_H_
