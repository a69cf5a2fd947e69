/*
 * Turns the stored bytes of a cached file into UTF-8 text and a title. CachedFileText leads the
 * way: the record gives the kind and the charset, the body is read up to the limit of its kind,
 * and DocumentText decodes it and either collapses it at once or parses it and walks the tree. A
 * page's limits are checked before it is decoded, and it is decoded first because gumbo reads
 * UTF-8. CollapsedText carries a pending space from one piece to the next, which decides where
 * words join and where they part.
 */
#include "exporter/search/page_text.h"

#include <vector>

#include "exporter/common/body_decoding.h"
#include "exporter/common/media_type.h"
#include "exporter/common/utf8_text.h"
#include "exporter/search/html_tree.h"
#include "platform/ascii_case.h"
#include "platform/charset.h"

namespace zevro::exporter {
namespace {

// The names under which browsers read Windows-1252.
constexpr std::string_view kWindows1252Names[] = {
    "windows-1252", "cp1252", "x-cp1252",       "iso-8859-1",     "iso8859-1",  "iso_8859-1",
    "latin1",       "l1",     "cp819",          "ibm819",         "iso-ir-100", "csisolatin1",
    "us-ascii",     "ascii",  "ansi_x3.4-1968", "iso-8859-1:1987"};

// Elements whose content no reader sees as the page's text.
constexpr GumboTag kHiddenTags[] = {GUMBO_TAG_SCRIPT,   GUMBO_TAG_STYLE,   GUMBO_TAG_NOSCRIPT,
                                    GUMBO_TAG_NOFRAMES, GUMBO_TAG_NOEMBED, GUMBO_TAG_IFRAME,
                                    GUMBO_TAG_TEMPLATE};

// Elements shown inside a line: no word ends at their edges.
constexpr GumboTag kInlineTags[] = {
    GUMBO_TAG_A,      GUMBO_TAG_ABBR,   GUMBO_TAG_ACRONYM, GUMBO_TAG_B,     GUMBO_TAG_BDI,
    GUMBO_TAG_BDO,    GUMBO_TAG_BIG,    GUMBO_TAG_BLINK,   GUMBO_TAG_CITE,  GUMBO_TAG_CODE,
    GUMBO_TAG_DATA,   GUMBO_TAG_DEL,    GUMBO_TAG_DFN,     GUMBO_TAG_EM,    GUMBO_TAG_FONT,
    GUMBO_TAG_I,      GUMBO_TAG_INS,    GUMBO_TAG_KBD,     GUMBO_TAG_LABEL, GUMBO_TAG_MARK,
    GUMBO_TAG_NOBR,   GUMBO_TAG_Q,      GUMBO_TAG_S,       GUMBO_TAG_SAMP,  GUMBO_TAG_SMALL,
    GUMBO_TAG_SPAN,   GUMBO_TAG_STRIKE, GUMBO_TAG_STRONG,  GUMBO_TAG_SUB,   GUMBO_TAG_SUP,
    GUMBO_TAG_TIME,   GUMBO_TAG_TT,     GUMBO_TAG_U,       GUMBO_TAG_VAR,   GUMBO_TAG_WBR,
    GUMBO_TAG_UNKNOWN};

// Elements whose ALT text is part of the text.
constexpr GumboTag kAltTags[] = {GUMBO_TAG_IMG, GUMBO_TAG_AREA, GUMBO_TAG_INPUT, GUMBO_TAG_APPLET};

template <size_t N>
bool OneOf(GumboTag tag, const GumboTag (&tags)[N]) {
  for (const GumboTag known : tags) {
    if (known == tag) return true;
  }
  return false;
}

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// Text put together with its white space collapsed.
class CollapsedText {
 public:
  // Ends the word before: a space comes before the next text.
  void Break() { space_ = !text_.empty(); }

  // White space is only noted here and written before the next visible run, so the result has no
  // space at either end and none doubled, however the pieces are split: "a " and " b" give "a b",
  // "Amster" and "dam" give "Amsterdam".
  void Add(std::string_view piece) {
    for (size_t i = 0; i < piece.size();) {
      if (IsHtmlSpace(piece[i])) {
        Break();
        ++i;
        continue;
      }
      if (piece.substr(i, 2) == kNoBreakSpace) {
        Break();
        i += 2;
        continue;
      }
      // A run of anything else, at once.
      size_t end = i + 1;
      // 0xC2 also begins other characters, such as © (C2 A9). The run stops there too, but with no
      // space pending the next turn appends the rest directly behind it. Starting `end` at i + 1
      // gets that turn past the byte.
      while (end < piece.size() && !IsHtmlSpace(piece[end]) && piece[end] != kNoBreakSpace[0]) {
        ++end;
      }
      if (space_) {
        text_ += ' ';
        space_ = false;
      }
      text_.append(piece.substr(i, end - i));
      i = end;
    }
  }

  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
  bool space_ = false;
};

// The title with its runs of white space made one space, cut to
// kMaxTitleChars whole characters.
std::string TidyTitle(std::string_view text) {
  std::string title;
  size_t chars = 0;
  bool space = false;
  for (const char c : text) {
    if (IsHtmlSpace(c)) {
      space = !title.empty();
      continue;
    }
    const bool starts_char = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // A byte that continues a character is let through, so the cut falls between characters. A
    // pending space counts with the character behind it: after 199 characters and a space the
    // title stops at 199, as the two would make 201.
    if (starts_char && chars + (space ? 1 : 0) >= kMaxTitleChars) break;
    if (space) {
      title += ' ';
      ++chars;
      space = false;
    }
    title += c;
    if (starts_char) ++chars;
  }
  return title;
}

std::string TitleText(const GumboElement& title) {
  std::string text;
  for (unsigned i = 0; i < title.children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(title.children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
      text += child->v.text.text;
    }
  }
  return text;
}

PageText PlainText(std::string_view utf8) {
  CollapsedText text;
  text.Add(utf8);
  return {"", text.Take()};
}

}  // namespace

TextKind TextKindOf(const cacheindex::CacheRecord& record) {
  const std::optional<std::string_view> type =
      record.content_type ? std::optional<std::string_view>(*record.content_type) : std::nullopt;
  const std::string_view name = record.local_name ? std::string_view(*record.local_name) : "";
  if (IsPage(type, name)) return TextKind::kHtml;
  // A content type, when there is one, decides alone: image/gif with the name a.txt is no text.
  // The name counts only for a record without a type.
  if (type ? MediaType(*type) == "text/plain" : AsciiLowered(name).ends_with(".txt")) {
    return TextKind::kPlain;
  }
  return TextKind::kNone;
}

std::string CharsetOf(const cacheindex::CacheRecord& record) {
  if (record.charset && !record.charset->empty()) return *record.charset;
  return record.content_type ? CharsetParameter(*record.content_type) : "";
}

bool ReadsAsWindows1252(std::string_view charset) {
  if (charset.empty()) return true;
  const std::string name = AsciiLowered(charset);
  for (const std::string_view known : kWindows1252Names) {
    if (name == known) return true;
  }
  return false;
}

std::string DecodeText(std::string_view bytes, std::string_view charset) {
  // A nullopt from CharsetToUtf8 falls through to the Windows-1252 reading below, so the caller
  // gets text whatever charset the record names.
  if (!ReadsAsWindows1252(charset)) {
    if (std::optional<std::string> utf8 = CharsetToUtf8(bytes, charset)) return std::move(*utf8);
  }
  std::string utf8;
  utf8.reserve(bytes.size() + bytes.size() / 8);
  AppendAnsiAsUtf8(bytes, &utf8);
  return utf8;
}

PageText TextOfTree(const GumboNode* root) {
  PageText page;
  CollapsedText text;
  bool have_title = false;
  // Each element is visited twice: on the way in, and (marked) on the way
  // out, where a word ends unless it is shown inside a line.
  struct Visit {
    const GumboNode* node;
    bool leaving;
  };
  // A stack on the heap, since the nesting can be as deep as the page likes and recursion would
  // use up the call stack. Children are pushed last to first so that they are popped in page
  // order.
  std::vector<Visit> stack = {{root, false}};
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    const GumboNode* node = visit.node;
    switch (node->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        text.Add(node->v.text.text);
        continue;
      case GUMBO_NODE_COMMENT:
        continue;
      case GUMBO_NODE_DOCUMENT:
        for (unsigned i = node->v.document.children.length; i > 0; --i) {
          stack.push_back(
              {static_cast<const GumboNode*>(node->v.document.children.data[i - 1]), false});
        }
        continue;
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE:
        break;
    }
    const GumboElement& element = node->v.element;
    const bool inline_element = OneOf(element.tag, kInlineTags);
    // Runs on both visits: with b in a P between a and c, the entry parts a from b and the exit b
    // from c, giving "a b c"; in a SPAN the same letters give "abc".
    if (!inline_element) text.Break();
    if (visit.leaving) continue;
    // Left without pushing its children or an exit visit. The break on entry is enough to keep the
    // text before and after it apart.
    if (node->type == GUMBO_NODE_TEMPLATE || OneOf(element.tag, kHiddenTags)) continue;
    // The flag is set even when the first TITLE is blank, so a later one never takes its place.
    // The children are still visited below, which puts the title into the text as well.
    if (element.tag == GUMBO_TAG_TITLE && !have_title) {
      have_title = true;
      page.title = TidyTitle(TitleText(element));
    }
    if (OneOf(element.tag, kAltTags)) {
      const std::string_view alt = AttributeValue(element, "alt");
      if (!alt.empty()) {
        text.Break();
        text.Add(alt);
        text.Break();
      }
    }
    // Pushed before the children, so it is popped after the last of them and all they push.
    stack.push_back({node, true});
    for (unsigned i = element.children.length; i > 0; --i) {
      stack.push_back({static_cast<const GumboNode*>(element.children.data[i - 1]), false});
    }
  }
  page.text = text.Take();
  return page;
}

std::optional<PageText> DocumentText(std::string_view bytes, TextKind kind,
                                     std::string_view charset) {
  switch (kind) {
    case TextKind::kNone:
      return std::nullopt;
    case TextKind::kPlain:
      return PlainText(DecodeText(bytes.substr(0, kMaxPlainText), charset));
    case TextKind::kHtml:
      break;
  }
  if (TooLargeToParse(bytes)) return std::nullopt;
  const std::string utf8 = DecodeText(bytes, charset);
  // `utf8` is declared first and so destroyed last, since the tree points into it. TextOfTree
  // copies what it returns.
  const HtmlTree tree(utf8);
  return TextOfTree(tree.root());
}

std::string TitleOfHead(std::string_view bytes, std::string_view charset) {
  size_t end = bytes.size();
  size_t tags = 0;
  for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at + 1)) {
    if (++tags > kMaxParsedTags) {
      end = at;
      break;
    }
  }
  // Needed only when the tag count has not already ended the head within the size limit. The
  // position given to rfind is the last that may match, so the '<' found lies inside the limit.
  if (end > kMaxParsedPage) {
    // Cut before a tag, never inside a character.
    const size_t last = bytes.rfind('<', kMaxParsedPage - 1);
    end = last == std::string_view::npos ? kMaxParsedPage : last;
  }
  const std::string utf8 = DecodeText(bytes.substr(0, end), charset);
  const HtmlTree tree(utf8);
  return TextOfTree(tree.root()).title;
}

size_t TextBytesRead(TextKind kind) {
  return kind == TextKind::kHtml ? kMaxParsedPage + 1 : kMaxPlainText;
}

std::optional<PageText> CachedFileText(Env& env, const std::string& path,
                                       const cacheindex::CacheRecord& record, bool* unreadable,
                                       std::string* head_title) {
  *unreadable = false;
  const TextKind kind = TextKindOf(record);
  if (kind == TextKind::kNone) return std::nullopt;
  const std::string charset = CharsetOf(record);
  // The body is decoded as its record says, or read as it was stored when
  // it does not decode.
  std::string bytes;
  const BodyRead read =
      ReadBodyHead(env, path, EncodingOf(record.content_encoding), TextBytesRead(kind), &bytes);
  if (read == BodyRead::kNotOpened || read == BodyRead::kCut) {
    *unreadable = true;
    return std::nullopt;
  }
  std::optional<PageText> text = DocumentText(bytes, kind, charset);
  // For a page, nullopt can only mean too large, so the title is looked for in the bytes already
  // read.
  if (!text && kind == TextKind::kHtml && head_title != nullptr) {
    *head_title = TitleOfHead(bytes, charset);
  }
  return text;
}

}  // namespace zevro::exporter
