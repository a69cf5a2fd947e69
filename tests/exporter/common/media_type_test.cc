/*
 * Pins down how a charset is read from a content type and how a page is told from other files.
 */
#include "exporter/common/media_type.h"

#include <gtest/gtest.h>

namespace zevro::exporter {
namespace {

TEST(MediaTypeTest, TheCharsetAContentTypeNames) {
  struct Case {
    const char* content_type;
    const char* charset;
  };
  const Case cases[] = {
      {"text/html; charset=iso-8859-2", "iso-8859-2"},
      {"text/html;CHARSET = \"UTF-8\" ; level=1", "UTF-8"},
      {"text/html; level=1; charset='koi8-r'", "koi8-r"},
      {"text/html; charsets=x; charset", ""},
      {"text/html", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CharsetParameter(c.content_type), c.charset);
}

// The name counts only when the type is nullopt: image/gif outweighs M0A.HTM. Case matters in
// neither.
TEST(MediaTypeTest, APageByItsTypeOrItsName) {
  EXPECT_TRUE(IsPage(" Text/HTML; charset=x", "M0A.GIF"));
  EXPECT_FALSE(IsPage("image/gif", "M0A.HTM"));
  EXPECT_TRUE(IsPage(std::nullopt, "M0A.Html"));
  EXPECT_FALSE(IsPage(std::nullopt, "M0A.TXT"));
}

}  // namespace
}  // namespace zevro::exporter
