/*
 * Works out a cached page's title, text and set of folded words, and answers whether given words
 * are among them. ReferenceRead inflates the body if need be, brings it to UTF-8, strips the
 * markup in a fixed order, decodes entities, collapses white space and hands the text to
 * ReferenceWords. ReferenceHolds then only looks words up in the finished page. The character work
 * needs the C.UTF-8 locale, so the helpers switch the calling thread to it around their C library
 * calls.
 */
#include "tests/exporter/search_reference.h"

#include <iconv.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>
#include <zlib.h>

#include <cstring>
#include <optional>
#include <regex>
#include <stdexcept>

namespace zevro::exporter {
namespace {

// The C.UTF-8 locale, for the classes and the transliteration.
locale_t Utf8Locale() {
  // Made once and kept for the life of the program, so no caller frees it.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  if (locale == nullptr) throw std::runtime_error("no C.UTF-8 locale");
  return locale;
}

// `text` converted by iconv from `from` to `to`; nullopt when a character
// does not convert.
std::optional<std::string> Convert(const std::string& text, const char* from, const char* to) {
  // iconv's transliteration follows the thread's locale, so the switch has to come before the
  // conversion.
  const locale_t before = uselocale(Utf8Locale());
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no iconv converter");
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* at = out.data();
  size_t out_left = out.size();
  const size_t done = iconv(cd, &in, &in_left, &at, &out_left);
  iconv_close(cd);
  uselocale(before);
  // A transliterated character counts as an irreversible conversion and makes iconv return a
  // positive number, so only -1 means failure.
  if (done == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

std::string Replace(const std::string& text, const char* pattern, const std::string& with) {
  return std::regex_replace(text, std::regex(pattern, std::regex::icase), with);
}

std::string DecodeEntities(std::string text) {
  // The order counts: "&amp;" comes last, so that "&amp;lt;" ends as the text "&lt;" and not as
  // "<".
  static const std::pair<const char*, const char*> kEntities[] = {{"&lt;", "<"},
                                                                  {"&gt;", ">"},
                                                                  {"&quot;", "\""},
                                                                  {"&nbsp;", " "},
                                                                  {"&eacute;", "\xC3\xA9"},
                                                                  {"&szlig;", "\xC3\x9F"},
                                                                  {"&amp;", "&"}};
  for (const auto& [entity, character] : kEntities) {
    text = std::regex_replace(text, std::regex(entity), character);
  }
  std::smatch match;
  static const std::regex kNumber("&#([0-9]+);");
  while (std::regex_search(text, match, kNumber)) {
    const wchar_t c = static_cast<wchar_t>(std::stoi(match[1]));
    char bytes[8] = {};
    const locale_t before = uselocale(Utf8Locale());
    mbstate_t state{};
    const size_t n = wcrtomb(bytes, c, &state);
    uselocale(before);
    text.replace(static_cast<size_t>(match.position(0)), static_cast<size_t>(match.length(0)),
                 std::string(bytes, n));
  }
  return text;
}

std::string Collapsed(const std::string& text) {
  std::string out;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
      // A run of white space is only remembered here and written before the next other character.
      // Leading and trailing runs thus vanish: " a \n b " gives "a b".
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// A gzip body inflated whole.
std::string Inflated(const std::string& bytes) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 32) != Z_OK) throw std::runtime_error("no zlib");
  std::string out;
  char piece[16384];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  int status = Z_OK;
  // Each round empties one piece of output. A body cut short stops making progress, which ends the
  // loop with a status other than Z_STREAM_END.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(piece);
    stream.avail_out = sizeof piece;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(piece, sizeof piece - stream.avail_out);
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("not gzip");
  return out;
}

}  // namespace

std::vector<std::string> ReferenceWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  const locale_t locale = Utf8Locale();
  const locale_t before = uselocale(locale);
  mbstate_t state{};
  std::vector<std::string> chars;
  for (size_t at = 0; at < text.size();) {
    wchar_t c = 0;
    const size_t n = mbrtowc(&c, text.data() + at, text.size() - at, &state);
    // mbrtowc reports bad or incomplete bytes as the largest size_t values, which the second test
    // catches; 0 stands for a NUL character.
    if (n == 0 || n > text.size()) throw std::runtime_error("not UTF-8: " + text);
    chars.push_back(text.substr(at, n));
    at += n;
    // An emptied entry marks a character that is no letter or digit, and so the end of a word.
    if (!iswalnum_l(static_cast<wint_t>(c), locale)) chars.back().clear();
  }
  uselocale(before);
  chars.emplace_back();  // the end
  for (const std::string& c : chars) {
    if (c.empty()) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    // A letter of Windows-1252 folds to its ASCII form; any other stays.
    std::optional<std::string> folded;
    // The trial conversion to CP1252 only asks whether the letter belongs to that set. "É" does
    // and folds to "e"; a Greek letter does not and keeps its bytes and its case.
    if (c.size() > 1 && Convert(c, "UTF-8", "CP1252"))
      folded = Convert(c, "UTF-8", "ASCII//TRANSLIT");
    std::string piece = folded ? *folded : c;
    if (c.size() == 1 || folded) {
      for (char& b : piece) b = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
    }
    word += piece;
  }
  return words;
}

ReferencePage ReferenceRead(const std::string& stored, bool html, const std::string& charset,
                            const std::string& encoding) {
  ReferencePage page;
  const std::string bytes = encoding == "gzip" || encoding == "x-gzip" ? Inflated(stored) : stored;
  std::string text = charset == "utf-8" ? bytes : *Convert(bytes, "CP1252", "UTF-8");
  if (html) {
    std::smatch title;
    if (std::regex_search(text, title,
                          std::regex("<title[^>]*>([\\s\\S]*?)</title>", std::regex::icase))) {
      page.title = Collapsed(DecodeEntities(title[1]));
    }
    // Comments and elements whose content is not shown go first, while their tags still mark where
    // they end.
    text = Replace(text, "<!--[\\s\\S]*?-->", " ");
    text = Replace(
        text, "<(script|style|noscript|noframes|noembed|iframe|template)\\b[\\s\\S]*?</\\1\\s*>",
        " ");
    // This must precede the removal of tags, which would take the alt text along. Just one of
    // groups 3 to 5 matches, by the kind of quoting; the others are empty.
    text = Replace(
        text,
        "<(img|area|input|applet)\\b[^>]*?\\balt\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"
        "[^>]*>",
        " $3$4$5 ");
    // Inline tags leave nothing behind, so "wo<b>or</b>d" stays one word; the tags left after this
    // become a space and part words.
    text = Replace(text,
                   "</?(a|abbr|acronym|b|bdi|bdo|big|blink|cite|code|data|del|dfn|em|font|i|ins|"
                   "kbd|label|mark|nobr|q|s|samp|small|span|strike|strong|sub|sup|time|tt|u|var|"
                   "wbr)\\b[^>]*>",
                   "");
    text = Replace(text, "<[^>]*>", " ");
    // Decoded only once the tags are gone, or "&lt;b&gt;" in the text would be removed as a tag.
    text = DecodeEntities(text);
  }
  page.text = Collapsed(text);
  for (std::string& word : ReferenceWords(page.text)) page.words.insert(std::move(word));
  return page;
}

bool ReferenceHolds(const ReferencePage& page, const std::vector<std::string>& words,
                    bool last_is_prefix) {
  if (words.empty()) return false;
  for (size_t i = 0; i < words.size(); ++i) {
    const bool prefix = last_is_prefix && i + 1 == words.size();
    bool held = false;
    if (prefix) {
      // Words with a common prefix sort together, starting at the lower bound, so one look is
      // enough: for "caf" among "cacao", "cafe" and "cafes" it finds "cafe".
      const auto from = page.words.lower_bound(words[i]);
      held = from != page.words.end() && from->starts_with(words[i]);
    } else {
      held = page.words.count(words[i]) != 0;
    }
    if (!held) return false;
  }
  return true;
}

}  // namespace zevro::exporter
