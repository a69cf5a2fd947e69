/*
 * Checks how references are resolved against a base into a key and a fragment, and how single
 * addresses become keys. Equivalent spellings must give the same key, since keys are compared as
 * plain strings. The first test runs a table through ResolveReference; the second tries UrlKey and
 * the plain byte escaping of WithUnfitBytesEscaped.
 */
#include "exporter/common/url_resolver.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zevro::exporter {
namespace {

TEST(UrlResolverTest, ReferencesResolveAsTheBrowsersOfTheTimeDid) {
  struct Case {
    const char* base;
    // A std::string with an explicit length, because one reference holds a null byte that would
    // end a C string early.
    std::string reference;
    const char* key;  // nullptr: cannot be resolved
    const char* fragment;
  };
  const Case cases[] = {
      {"http://www.x.com/a/b/c.htm", "d.htm", "http://www.x.com/a/b/d.htm", ""},
      {"http://www.x.com/a/b/c.htm", "../d.htm", "http://www.x.com/a/d.htm", ""},
      {"http://www.x.com/a/b/c.htm", "/e/f.gif", "http://www.x.com/e/f.gif", ""},
      {"http://www.x.com/a/b/c.htm", "//y.org/z", "http://y.org/z", ""},
      {"http://www.x.com/a/b/c.htm", "?q=1", "http://www.x.com/a/b/c.htm?q=1", ""},
      {"http://www.x.com/a/b/c.htm", "#boven", "http://www.x.com/a/b/c.htm", "#boven"},
      {"http://www.x.com/a/b/c.htm", "", "http://www.x.com/a/b/c.htm", ""},
      {"http://www.x.com/a/", "d.htm#x#y", "http://www.x.com/a/d.htm", "#x%23y"},
      // "http:" with the base's scheme is relative, as it was then.
      {"http://www.x.com/a/b", "http:e.htm", "http://www.x.com/a/e.htm", ""},
      // Case, default ports, empty paths, dot segments and escapes of
      // unreserved characters all come out one way.
      {"HTTP://WWW.X.COM:80/a/", "B.htm", "http://www.x.com/a/B.htm", ""},
      {"http://www.x.com", "a", "http://www.x.com/a", ""},
      {"http://www.x.com/a/", "http://WWW.X.COM:80", "http://www.x.com/", ""},
      {"http://www.x.com/a/", "http://www.x.com:8080?x", "http://www.x.com:8080/?x", ""},
      {"http://www.x.com/a/", "%7ejan/%41", "http://www.x.com/a/~jan/A", ""},
      {"http://www.x.com/a/", "/../../../etc/passwd", "http://www.x.com/etc/passwd", ""},
      {"http://www.x.com/a/b/", "%2e%2e/c", "http://www.x.com/a/c", ""},
      // What a URI cannot hold is escaped; spaces around and line breaks
      // inside are dropped.
      {"http://www.x.com/a/", "  b c.htm\r\n", "http://www.x.com/a/b%20c.htm", ""},
      {"http://www.x.com/a/", "caf\xE9.htm", "http://www.x.com/a/caf%E9.htm", ""},
      {"http://www.x.com/a/", "d\ne.htm", "http://www.x.com/a/de.htm", ""},
      {"http://www.x.com/a/", "100%.htm", "http://www.x.com/a/100%25.htm", ""},
      {"http://www.x.com/a/", "a\\b|c", "http://www.x.com/a/a%5Cb%7Cc", ""},
      {"http://www.x.com/a/", std::string("a\0b", 3), "http://www.x.com/a/a%00b", ""},
      // Other schemes are addresses of their own.
      {"http://www.x.com/a/", "javascript:alert('x')", "javascript:alert('x')", ""},
      {"http://www.x.com/a/", "mailto:a@x.com", "mailto:a@x.com", ""},
      {"http://www.x.com/a/", "http://[::1", nullptr, ""},
      {"geen basis", "a.htm", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + std::string(" + ") + c.reference);
    const std::optional<ResolvedUrl> resolved = ResolveReference(c.base, c.reference);
    if (c.key == nullptr) {
      // The key is streamed only if the expectation fails, which is when there is a value to read.
      EXPECT_FALSE(resolved.has_value()) << resolved->key;
      continue;
    }
    // Ends the whole test at the first unresolved case, so the lines below never read an empty
    // optional.
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(resolved->key, c.key);
    // The fragment keeps its leading #, and a second one is escaped: d.htm#x#y gives #x%23y.
    EXPECT_EQ(resolved->fragment, c.fragment);
  }
}

TEST(UrlResolverTest, KeysOfStoredAddresses) {
  // Only the host is lowercased; the K of Kaart.htm stays, as does the query.
  EXPECT_EQ(UrlKey("http://WWW.Gids.Example/gids/Kaart.htm?stad=ams&taal=nl"),
            "http://www.gids.example/gids/Kaart.htm?stad=ams&taal=nl");
  // The key leaves the fragment out, so addresses that differ only there share one.
  EXPECT_EQ(UrlKey("http://www.x.com/caf\xE9#deel"), "http://www.x.com/caf%E9");
  EXPECT_EQ(UrlKey("http://www.x.com/a/../b"), UrlKey("http://www.x.com/b"));
  EXPECT_EQ(UrlKey("relatief/pad"), std::nullopt);
  // Escaping alone, with no resolving: line breaks become %0D%0A instead of being dropped, and %41
  // stays as it is where ResolveReference turns it into A.
  EXPECT_EQ(WithUnfitBytesEscaped("http://x/a b\r\n\"<>\x7F\xE9%41"),
            "http://x/a%20b%0D%0A%22%3C%3E%7F%E9%41");
}

}  // namespace
}  // namespace zevro::exporter
