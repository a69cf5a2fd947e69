/*
 * Checks the way from a stored, compressed body back to its text. EncodingOf turns a
 * Content-Encoding value into the decoder to use, DecodedBound derives from the stored size how
 * much output is allowed, and DecodeBody either returns the text or tells through a BodyRead why
 * there is none. The inputs are compressed while the test runs, from text that a fixed generator
 * makes, so each run sees the same bytes.
 */
#include "exporter/common/body_decoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/gzip_members.h"

namespace zevro::exporter {
namespace {

TEST(BodyDecodingTest, TheEncodingsThatAreDecoded) {
  // Case and surrounding blanks do not matter. A list of encodings, or one that is not known here,
  // gives kNone.
  const std::pair<std::optional<std::string>, BodyEncoding> values[] = {
      {std::nullopt, BodyEncoding::kNone},    {"", BodyEncoding::kNone},
      {"gzip", BodyEncoding::kGzip},          {"x-gzip", BodyEncoding::kGzip},
      {" X-GZIP\t", BodyEncoding::kGzip},     {"deflate", BodyEncoding::kDeflate},
      {"Deflate", BodyEncoding::kDeflate},    {"compress", BodyEncoding::kNone},
      {"gzip, deflate", BodyEncoding::kNone}, {"identity", BodyEncoding::kNone},
  };
  for (const auto& [value, encoding] : values) {
    EXPECT_EQ(EncodingOf(value), encoding) << value.value_or("(none)");
  }
  // The bound is 64 times the stored size, until the cap takes over.
  EXPECT_EQ(DecodedBound(1000), 64000u);
  EXPECT_EQ(DecodedBound(5u << 20), kMaxDecodedBytes);  // 320 MiB would pass the cap
  // This size times 64 does not fit in 64 bits; the answer must still be the cap.
  EXPECT_EQ(DecodedBound(~0ull), kMaxDecodedBytes);
}

TEST(BodyDecodingTest, BodiesDecodeWithinTheBound) {
  // Text that compresses as text does (a few times, not hundreds).
  std::string page = "<html><title>Gids</title>";
  // The arithmetic is unsigned and wraps at 32 bits, so the letters are the same everywhere. A
  // page that shrank more than 64 times would itself run into the bound.
  for (uint32_t x = 7; page.size() < 5000; x = x * 1103515245 + 12345) {
    page += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 7 == 0) page += ' ';
  }
  page += "</html>";
  const std::string gzip = Compressed(page, kGzipForm);
  const std::string bomb = Compressed(std::string(8u << 20, '\0'), kGzipForm);  // 8 KiB
  // Under 10000 stored bytes the bound stays below 640000, far less than the 8388608 bytes the
  // bomb holds.
  ASSERT_LT(bomb.size(), 10000u);
  struct Case {
    const char* name;
    std::string stored;
    BodyEncoding encoding;
    std::optional<std::string> body;  // nullopt: does not decode
    // Cases that decode leave this out and so expect kWhole.
    BodyRead why = BodyRead::kWhole;
  };
  // Members in a row are joined and zeros behind the last are ignored, but other bytes there spoil
  // the whole body: no part of it is returned.
  const Case cases[] = {
      {"gzip", gzip, BodyEncoding::kGzip, page},
      {"two gzip members", gzip + Compressed("nog meer", kGzipForm), BodyEncoding::kGzip,
       page + "nog meer"},
      {"gzip with zeros behind it", gzip + std::string(20, '\0'), BodyEncoding::kGzip, page},
      {"deflate as zlib's stream", Compressed(page, kZlibForm), BodyEncoding::kDeflate, page},
      {"deflate as a raw stream", Compressed(page, kRawDeflateForm), BodyEncoding::kDeflate, page},
      {"gzip cut short", gzip.substr(0, gzip.size() / 2), BodyEncoding::kGzip, std::nullopt,
       BodyRead::kNotDecoded},
      {"gzip and bytes behind it", gzip + "rest", BodyEncoding::kGzip, std::nullopt,
       BodyRead::kNotDecoded},
      {"no gzip at all", page, BodyEncoding::kGzip, std::nullopt, BodyRead::kNotDecoded},
      {"no deflate at all", "Platte tekst", BodyEncoding::kDeflate, std::nullopt,
       BodyRead::kNotDecoded},
      {"a corrupt byte", gzip.substr(0, 30) + "\xFF\xFF\xFF" + gzip.substr(33), BodyEncoding::kGzip,
       std::nullopt, BodyRead::kNotDecoded},
      {"nothing", "", BodyEncoding::kGzip, std::nullopt, BodyRead::kNotDecoded},
      {"a bomb: 8 KiB that decode to 8 MiB", bomb, BodyEncoding::kGzip, std::nullopt,
       BodyRead::kTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects kCut, so a call that leaves the reason unset fails.
    BodyRead why = BodyRead::kCut;
    const std::optional<std::string> body = DecodeBody(c.stored, c.encoding, &why);
    EXPECT_EQ(body.has_value(), c.body.has_value());
    EXPECT_TRUE(body == c.body) << (body ? body->size() : 0);
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace zevro::exporter
