#include "exporter/mirror/page_rewriter.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "exporter/search/html_tree.h"

namespace zevro::exporter {
namespace {

using namespace std::string_literals;

// A mirror of a few copies, each named after its address's last segment,
// in folders after its path.
class FakeLinks final : public PageLinks {
 public:
  FakeLinks() {
    Add("http://h/a/b.htm", {"h", "a"}, "b.htm");
    Add("http://h/a/c.gif", {"h", "a"}, "c.gif");
    Add("http://h/a/sub/d.htm", {"h", "a", "sub"}, "d.htm");
    Add("http://h/top.htm", {"h"}, "top.htm");
    Add("http://h/a/page.htm", {"h", "a"}, "page.htm");
    Add("http://h/a/q.htm?x=1&y=2", {"h", "a"}, "q.htm%3Fx=1&y=2.html");
    Add("http://h/a/caf%E9.gif", {"h", "a"}, "caf%E9.gif");
    Add("http://other/z.htm", {"other"}, "z.htm");
  }
  const CopyPlace* CopyOf(const std::string& key) const override {
    const auto found = copies_.find(key);
    return found == copies_.end() ? nullptr : &found->second;
  }
  Folder FolderOfDirectory(const std::string& key) const override {
    Folder folder;
    std::string rest = key.substr(key.find("://") + 3);
    rest = rest.substr(0, rest.rfind('/'));
    for (size_t at = 0;;) {
      const size_t slash = rest.find('/', at);
      folder.push_back(rest.substr(at, slash == std::string::npos ? slash : slash - at));
      if (slash == std::string::npos) break;
      at = slash + 1;
    }
    return folder;
  }

 private:
  void Add(const std::string& key, Folder folder, std::string name) {
    copies_[key] = CopyPlace{std::move(folder), std::move(name)};
  }
  std::map<std::string, CopyPlace> copies_;
};

RewrittenPage Rewrite(const std::string& page) {
  const FakeLinks links;
  return RewritePage(page, "http://h/a/page.htm", {"h", "a"}, links);
}

TEST(PageRewriterTest, AddressesOfCopiesAreRewrittenAndNothingElse) {
  struct Case {
    const char* name;
    std::string page;
    std::string rewritten;
  };
  const Case cases[] = {
      {"relative, quoted", "<a href=\"b.htm\">x</a>", "<a href=\"b.htm\">x</a>"},
      {"deeper and higher", "<A HREF='sub/d.htm'><IMG SRC=../top.htm>",
       "<A HREF='sub/d.htm'><IMG SRC=\"../top.htm\">"},
      {"absolute, host in capitals", "<a href=\"HTTP://H/a/c.gif\">", "<a href=\"c.gif\">"},
      {"another site", "<a href=\"http://other/z.htm\">", "<a href=\"../../other/z.htm\">"},
      {"a fragment is kept", "<a href=\"b.htm#deel\">", "<a href=\"b.htm#deel\">"},
      {"a query, its entity decoded", "<a href=\"q.htm?x=1&amp;y=2\">",
       "<a href=\"q.htm%253Fx%3D1%26y%3D2.html\">"},
      {"a Windows-1252 letter", "<img src=\"caf\xE9.gif\">", "<img src=\"caf%25E9.gif\">"},
      {"not in the cache", "<a href=\"nieuw.htm\"><a href=x.gif>",
       "<a href=\"nieuw.htm\"><a href=x.gif>"},
      {"other schemes", "<a href=\"javascript:go('b.htm')\"><a href=mailto:a@h>",
       "<a href=\"javascript:go('b.htm')\"><a href=mailto:a@h>"},
      {"the page itself, empty or only a fragment, stays as written",
       "<a href=\"#boven\"><a href=\"\"><a href=\" \"><a href=\"\r\n #onder \"><a href=#>"
       "<meta http-equiv=refresh content='0; url=#boven'>",
       "<a href=\"#boven\"><a href=\"\"><a href=\" \"><a href=\"\r\n #onder \"><a href=#>"
       "<meta http-equiv=refresh content='0; url=#boven'>"},
      {"every kind of address",
       "<body background=c.gif><table background=c.gif><tr background=c.gif>"
       "<td background=c.gif><th background=c.gif><iframe src=b.htm></iframe>"
       "<link rel=stylesheet href=b.htm><script src=b.htm></script><input type=image "
       "src=c.gif><embed src=c.gif><bgsound src=c.gif><object data=c.gif>"
       "<img lowsrc=c.gif dynsrc=c.gif longdesc=b.htm><map><area href=b.htm></map>",
       "<body background=\"c.gif\"><table background=\"c.gif\"><tr background=\"c.gif\">"
       "<td background=\"c.gif\"><th background=\"c.gif\"><iframe src=\"b.htm\"></iframe>"
       "<link rel=stylesheet href=\"b.htm\"><script src=\"b.htm\"></script>"
       "<input type=image src=\"c.gif\"><embed src=\"c.gif\"><bgsound src=\"c.gif\">"
       "<object data=\"c.gif\"><img lowsrc=\"c.gif\" dynsrc=\"c.gif\" longdesc=\"b.htm\">"
       "<map><area href=\"b.htm\"></map>"},
      {"frames", "<frameset cols=\"50%,*\"><frame src=b.htm><frame src='sub/d.htm'></frameset>",
       "<frameset cols=\"50%,*\"><frame src=\"b.htm\"><frame src='sub/d.htm'></frameset>"},
      {"a form's action and other attributes stay",
       "<form action=b.htm><img usemap=#m alt=b.htm name=b.htm>",
       "<form action=b.htm><img usemap=#m alt=b.htm name=b.htm>"},
      {"a refresh", "<meta http-equiv=\"Refresh\" content=\"5; URL=sub/d.htm\">",
       "<meta http-equiv=\"Refresh\" content=\"5; URL=sub/d.htm\">"},
      {"a refresh elsewhere", "<meta http-equiv=refresh content='0;url=http://h/top.htm'>",
       "<meta http-equiv=refresh content='0;url=../top.htm'>"},
      {"tag soup survives",
       "<B><A HREF=b.htm>vet</B> en <I>schuin</A></I><P><TABLE><A HREF=c.gif>x</TABLE>"
       "<a href=b.htm href=c.gif>",
       "<B><A HREF=\"b.htm\">vet</B> en <I>schuin</A></I><P><TABLE><A HREF=\"c.gif\">x</TABLE>"
       "<a href=\"b.htm\" href=c.gif>"},
      {"line ends, bytes above 0x7F and comments keep their places",
       "\xE9\xE9\r\n<!-- <a href=b.htm> "
       "-->\r\n\x80<a\r\nhref\r\n=\r\n\"HTTP://H/top.htm\"\r\n>\xFF",
       "\xE9\xE9\r\n<!-- <a href=b.htm> -->\r\n\x80<a\r\nhref\r\n=\r\n\"../top.htm\"\r\n>\xFF"},
      {"zero bytes", "<a href=b.htm>\0<img src=\"c.gif\">"s,
       "<a href=\"b.htm\">\0<img src=\"c.gif\">"s},
      {"an unended value", "<a href=\"sub/d.htm", "<a href=\"sub/d.htm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RewrittenPage rewritten = Rewrite(c.page);
    EXPECT_TRUE(rewritten.read);
    EXPECT_EQ(rewritten.bytes, c.rewritten);
    // Outside the edits, every byte is the page's.
    std::string rebuilt;
    size_t at = 0;
    for (const PageEdit& edit : rewritten.edits) {
      ASSERT_GE(edit.offset, at);
      rebuilt += c.page.substr(at, edit.offset - at) + edit.text;
      at = edit.offset + edit.length;
    }
    EXPECT_EQ(rebuilt + c.page.substr(at), rewritten.bytes);
  }
}

TEST(PageRewriterTest, BaseNamesTheFolderThatAddressesAreRelativeTo) {
  struct Case {
    std::string page;
    std::string rewritten;
  };
  const Case cases[] = {
      {"<base href=\"http://h/a/sub/\"><a href=\"d.htm\"><a href=\"../b.htm\">",
       "<base href=\"sub/\"><a href=\"d.htm\"><a href=\"../b.htm\">"},
      {"<BASE HREF=http://other/><A HREF=z.htm><A HREF=/a/b.htm>",
       "<BASE HREF=\"../../other/\"><A HREF=\"z.htm\"><A HREF=/a/b.htm>"},
      // Only the first BASE counts, as in the browser.
      {"<base href=\"http://h/a/\"><base href=\"http://other/\"><a href=b.htm>",
       "<base href=\"./\"><base href=\"http://other/\"><a href=\"b.htm\">"},
      {"<base target=hoofd><base href=\"sub/\"><a href=d.htm>",
       "<base target=hoofd><base href=\"sub/\"><a href=\"d.htm\">"},
  };
  for (const Case& c : cases) EXPECT_EQ(Rewrite(c.page).bytes, c.rewritten) << c.page;
}

TEST(PageRewriterTest, ReplacedValuesAreEscapedForTheirQuotes) {
  // A copy whose place holds characters that HTML gives a meaning to would
  // be escaped; the fragment is the page's own text.
  const RewrittenPage page = Rewrite("<a href='b.htm#a\"b&amp;c&#39;d'>");
  EXPECT_EQ(page.bytes, "<a href='b.htm#a%22b&amp;c&#39;d'>");
}

TEST(PageRewriterTest, Title) {
  EXPECT_EQ(Rewrite("<title>  Welkom\r\n in   de gids </title>").text.title, "Welkom in de gids");
  EXPECT_EQ(Rewrite("<TITLE>Caf\xE9 &amp; bar</TITLE><title>Tweede</title>").text.title,
            "Caf\xC3\xA9 & bar");
  EXPECT_EQ(Rewrite("<p>geen titel</p>").text.title, "");
  const RewrittenPage long_title = Rewrite("<title>" + std::string(300, '\xE9') + "</title>");
  EXPECT_EQ(long_title.text.title.size(), 2 * kMaxTitleChars);
}

TEST(PageRewriterTest, HostilePagesEndQuickly) {
  // Nesting deeper than a stack of calls could take is read without any.
  std::string deep;
  for (int i = 0; i < 19000; ++i) deep += "<b>";
  deep += "<a href=b.htm>";
  const RewrittenPage nested = Rewrite(deep);
  EXPECT_TRUE(nested.read);
  EXPECT_EQ(nested.edits.size(), 1u);
  // A page with more tags than the tree builder gets through in time is
  // copied as it is.
  std::string many;
  for (size_t i = 0; i <= kMaxParsedTags; ++i) many += "<div>";
  many += "<a href=b.htm>";
  const RewrittenPage unread = Rewrite(many);
  EXPECT_FALSE(unread.read);
  EXPECT_EQ(unread.bytes, many);
}

}  // namespace
}  // namespace zevro::exporter
