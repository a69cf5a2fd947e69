/*
 * Builds the mirror's report as one run of HTML: fixed head, summary line, chart, opening of the
 * table, a row per record, then the table's end and the script. ReportPage makes it in one go;
 * ReportHead, AppendReportRow and ReportFoot give the same pieces to a caller that writes as it
 * goes. The pieces fit only in that order, because the head leaves the table open and the foot
 * closes it. No state is kept between calls. A row's position is its identity: the script numbers
 * the rows from 0 and looks those numbers up in the word index, so rows must come in the index's
 * order.
 */
#include "exporter/mirror/mirror_report.h"

#include <algorithm>
#include <string_view>

#include "exporter/common/iso_date.h"
#include "exporter/common/utf8_text.h"
#include "exporter/mirror/mirror_layout.h"
#include "exporter/mirror/visit_chart.h"
#include "exporter/search/snippet.h"
#include "exporter/search/word_folding.h"
#include "exporter/search/word_index.h"
#include "shared/html_text.h"

namespace zevro::exporter {
namespace {

// A narrowed table shows this many rows more at a time.
constexpr size_t kRowsAtOnce = 200;

// Stops inside the body element, which the end of kScript closes. The class names and ids are
// shared with the rest of the page: "absent" is set by AppendRow, "aside" and "snippet" by the
// script, "visits" styles the chart. The arrows of the sorted column are declared twice on
// purpose: a browser that does not know the form with alternative text drops the second
// declaration and keeps the first. As this is a raw string, a closing parenthesis directly
// followed by a double quote would end it.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="nl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Zevro: de cache als archief</title>
<style>
body { font-family: "DejaVu Sans", Verdana, sans-serif; font-size: 14px; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; margin: 0 0 0.3em; }
p.summary { margin: 0 0 1em; color: #444; }
figure.visits { margin: 0 0 1.2em; }
figure.visits figcaption { font-weight: bold; margin-bottom: 0.3em; }
figure.visits svg text { fill: #444; }
figure.visits .bar { fill: #3a6ea5; }
figure.visits .bar:hover { fill: #c0392b; }
figure.visits .axis { stroke: #888; stroke-width: 1; }
label.filter { display: inline-block; margin: 0 1.5em 0.6em 0; }
#filter, #search { width: 22em; padding: 0.2em; }
#count, #search-state { margin-right: 1em; color: #444; }
#all.aside { content-visibility: hidden; }
div.snippet { margin-top: 0.3em; font-size: 0.9em; color: #444; }
div.snippet mark { background: #ffe27a; color: inherit; }
table { border-collapse: collapse; width: 100%; }
th, td { border-bottom: 1px solid #ddd; padding: 0.25em 0.5em; text-align: left; vertical-align: top; }
td.address { word-break: break-all; }
td.address a, td.address span { display: -webkit-box; -webkit-box-orient: vertical; -webkit-line-clamp: 3; overflow: hidden; }
td.number { text-align: right; white-space: nowrap; }
td.date { white-space: nowrap; }
th button { font: inherit; font-weight: bold; background: none; border: none; padding: 0; cursor: pointer; }
th[aria-sort="ascending"] button::after { content: " \25B2"; content: " \25B2" / ""; }
th[aria-sort="descending"] button::after { content: " \25BC"; content: " \25BC" / ""; }
tr.absent td { color: #777; }
</style>
</head>
<body>
<h1>De cache als archief</h1>
)";

// The headings must stay in the order of the cells that AppendRow writes, because the script finds
// a cell by its heading's position. The data-type decides how a column sorts: "number" compares
// the data-sort values as numbers, "text" compares data-sort, or the cell's own text when there is
// none, by Dutch collation. The script looks up the ids at once when it starts and has no fallback
// for a missing one. The text stops inside tbody, ready for the rows.
constexpr std::string_view kTableHead =
    R"(<label class="filter">Zoek in de tabel: <input id="filter" type="search" autocomplete="off"></label><label class="filter">Zoek in de tekst van de pagina's: <input id="search" type="search" autocomplete="off"></label><span id="count"></span><span id="search-state"></span>
<div id="all">
<table id="records">
<thead><tr>
<th data-type="text"><button type="button">Titel</button></th>
<th data-type="text"><button type="button">Adres</button></th>
<th data-type="text"><button type="button">Type</button></th>
<th data-type="number"><button type="button">Grootte</button></th>
<th data-type="number"><button type="button">Laatst bezocht (UTC)</button></th>
<th data-type="number"><button type="button">Laatst gewijzigd (UTC)</button></th>
<th data-type="text"><button type="button">Bewaard bestand</button></th>
</tr></thead>
<tbody>
)";

// Closes what kTableHead opened and adds the second table, "found", for copies of the rows a
// search finds. That table needs its empty tbody here, since the script puts a clone of the first
// table's heading in front of it. The script element is opened after both tables, so that all rows
// exist when the script collects them, and it stays open: ReportFoot puts the folding data and the
// settings in it, and kScript holds the closing tag.
constexpr std::string_view kTableEnd =
    "</tbody>\n</table>\n</div>\n<table id=\"found\" hidden><tbody></tbody></table>\n"
    "<p><button type=\"button\" id=\"more\" hidden></button></p>\n<script>\n";

// Sorting, filtering and the search in the pages' words (word_index.h), in
// the page itself; zevroFolding and zevroSearch come before it. The filter
// hides the rows that do not hold its text. A search shows copies of the
// rows found in a table of their own, a batch at a time, and sets the
// whole table aside meanwhile (kept laid out, not drawn): a browser
// redoes the layout of twenty thousand rows in seconds, of a few hundred
// in milliseconds.
constexpr std::string_view kScript = R"((function () {
  "use strict";
  var table = document.getElementById("records");
  var body = table.tBodies[0];
  var all = document.getElementById("all");
  var found = document.getElementById("found");
  var foundBody = found.tBodies[0];
  var more = document.getElementById("more");
  var rows = Array.prototype.slice.call(body.rows);
  var filter = document.getElementById("filter");
  var search = document.getElementById("search");
  var count = document.getElementById("count");
  var state = document.getElementById("search-state");
  found.insertBefore(table.tHead.cloneNode(true), foundBody);
  var headRows = [table.tHead.rows[0], found.tHead.rows[0]];
  var heads = headRows[0].cells;
  var sorted = -1;
  var rising = true;
  // What the filter and the sorting look at.
  rows.forEach(function (row, i) {
    row.order = i;
    row.filterText = row.textContent.toLowerCase();
  });
  function key(row, column, numeric) {
    var cell = row.cells[column];
    var value = cell.getAttribute("data-sort");
    if (numeric) return value === null || value === "" ? -Infinity : Number(value);
    return value !== null ? value : cell.textContent;
  }
  function sortBy(column) {
    rising = sorted === column ? !rising : true;
    sorted = column;
    var numeric = heads[column].getAttribute("data-type") === "number";
    rows.sort(function (a, b) {
      var x = key(a, column, numeric);
      var y = key(b, column, numeric);
      var order = numeric ? (x < y ? -1 : x > y ? 1 : 0) : x.localeCompare(y, "nl");
      if (order === 0) order = a.order - b.order;
      return rising ? order : -order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
    headRows.forEach(function (headRow) {
      for (var i = 0; i < headRow.cells.length; i++) {
        headRow.cells[i].setAttribute("aria-sort", i === column ? (rising ? "ascending" : "descending") : "none");
      }
    });
  }

  // The words of a text, folded as the index folds them:
  // [{begin, end, beginChar, endChar, folded}], offsets in the string and
  // in code points.
  var kinds = new Uint8Array(0x10000);
  var runs = zevroFolding.runs;
  for (var r = 0; r < runs.length && runs[r] < 0x10000; r += 2) {
    kinds.fill(runs[r + 1], runs[r], r + 2 < runs.length ? Math.min(runs[r + 2], 0x10000) : 0x10000);
  }
  function kindOf(c) {
    if (c < 0x10000) return kinds[c];
    var low = 0;
    var high = runs.length / 2 - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (runs[2 * middle] <= c) low = middle; else high = middle - 1;
    }
    return runs[2 * low + 1];
  }
  function wordsOf(text) {
    var words = [];
    var word = null;
    var chars = 0;
    for (var i = 0; i < text.length; chars++) {
      var c = text.codePointAt(i);
      var size = c > 0xFFFF ? 2 : 1;
      var kind = kindOf(c);
      if (kind === 1) {
        word = null;
      } else if (word || kind === 0) {
        if (!word) {
          word = {begin: i, beginChar: chars, folded: ""};
          words.push(word);
        }
        if (kind === 0) {
          var folded = zevroFolding.fold[c];
          word.folded += folded !== undefined ? folded : String.fromCodePoint(c);
        }
        word.end = i + size;
        word.endChar = chars + 1;
      }
      i += size;
    }
    return words;
  }
  // The words typed, each once; the last is a prefix while it is being
  // typed (the text does not end in a break).
  function searchOf(text) {
    var words = [];
    var typed = wordsOf(text);
    typed.forEach(function (word) {
      var at = words.indexOf(word.folded);
      if (at !== -1) words.splice(at, 1);
      words.push(word.folded);
    });
    var prefix = typed.length > 0 && typed[typed.length - 1].end === text.length;
    return {
      words: words,
      prefix: prefix,
      match: function (folded) {
        for (var i = 0; i < words.length; i++) {
          var last = prefix && i === words.length - 1;
          if (last ? folded.startsWith(words[i]) : folded === words[i]) return i;
        }
        return -1;
      }
    };
  }

  // The index, once loaded: the words in code point order, and the rows
  // of each.
  var index = null;
  var decoded = new Map();
  var digits = new Int8Array(128);
  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/".split("").forEach(function (d, i) {
    digits[d.charCodeAt(0)] = i;
  });
  function postingsOf(i) {
    var list = decoded.get(i);
    if (list) return list;
    var text = index.postings[i];
    var found = [];
    var row = -1;
    var value = 0;
    var scale = 1;
    for (var k = 0; k < text.length; k++) {
      var d = digits[text.charCodeAt(k)];
      value += (d & 31) * scale;
      if (d & 32) {
        scale *= 32;
      } else {
        row += value + 1;
        found.push(row);
        value = 0;
        scale = 1;
      }
    }
    list = Int32Array.from(found);
    decoded.set(i, list);
    return list;
  }
  function compare(a, b) {
    for (var i = 0; i < a.length && i < b.length; i++) {
      var x = a.charCodeAt(i);
      var y = b.charCodeAt(i);
      if (x === y) continue;
      // A surrogate comes after every unit from U+E000 in code point order.
      if (x >= 0xD800 && x < 0xE000 && y >= 0xE000) return 1;
      if (y >= 0xD800 && y < 0xE000 && x >= 0xE000) return -1;
      return x - y;
    }
    return a.length - b.length;
  }
  function firstAtLeast(word) {
    var low = 0;
    var high = index.words.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (compare(index.words[middle], word) < 0) low = middle + 1; else high = middle;
    }
    return low;
  }
  // For each row, how many of the words its page holds.
  var held = new Uint16Array(rows.length);
  function matchRows(query) {
    held.fill(0);
    query.words.forEach(function (word, n) {
      var prefix = query.prefix && n === query.words.length - 1;
      for (var i = firstAtLeast(word); i < index.words.length; i++) {
        if (prefix ? !index.words[i].startsWith(word) : index.words[i] !== word) break;
        var list = postingsOf(i);
        for (var k = 0; k < list.length; k++) {
          if (held[list[k]] === n) held[list[k]] = n + 1;
        }
      }
    });
    return held;
  }

  // The texts, a file at a time, loaded when a row of it is shown.
  var texts = [];
  var waiting = [];
  function load(source, failed) {
    var script = document.createElement("script");
    script.src = source;
    script.charset = "utf-8";
    script.onerror = failed;
    document.body.appendChild(script);
  }
  window.zevroTexts = function (number, list) {
    var byRow = new Map();
    for (var i = 0; i < list.length; i += 2) byRow.set(list[i], list[i + 1]);
    texts[number] = byRow;
    var ready = waiting[number] || [];
    waiting[number] = null;
    ready.forEach(function (give) { give(); });
  };
  function withText(row, give) {
    var chunks = index.chunks;
    if (chunks.length === 0 || row < chunks[0]) return;
    var low = 0;
    var high = chunks.length - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (chunks[middle] <= row) low = middle; else high = middle - 1;
    }
    var call = function () {
      var text = texts[low].get(row);
      if (text !== undefined) give(text);
    };
    if (texts[low]) return call();
    if (!waiting[low]) {
      waiting[low] = [];
      load(zevroSearch.textFile + low + zevroSearch.extension, function () {});
    }
    waiting[low].push(call);
  }

  // The snippet of a page's text around its first hit, its words marked.
  function snippetOf(text, query) {
    var all = wordsOf(text);
    var hit = -1;
    var seen = 0;
    for (; seen < all.length; seen++) {
      all[seen].hit = query.match(all[seen].folded) !== -1;
      if (all[seen].hit && hit === -1) hit = seen;
      if (hit !== -1 && all[seen].beginChar > all[hit].beginChar + zevroSearch.snippetChars) break;
    }
    if (hit === -1) return null;
    var words = all.slice(0, seen + 1);
    var leadFrom = Math.max(0, words[hit].beginChar - zevroSearch.snippetLead);
    var first = 0;
    while (words[first].beginChar < leadFrom) first++;
    var start = leadFrom === 0 ? 0 : words[first].begin;
    var startChar = leadFrom === 0 ? 0 : words[first].beginChar;
    var end = words[hit].end;
    var last = hit;
    for (var k = hit; k < words.length && words[k].endChar <= startChar + zevroSearch.snippetChars; k++) {
      end = words[k].end;
      last = k;
    }
    if (last === all.length - 1) end = text.length;
    var snippet = document.createElement("div");
    snippet.className = "snippet";
    var at = start;
    if (start > 0) snippet.append(zevroSearch.cut + " ");
    words.forEach(function (word) {
      if (!word.hit || word.begin < start || word.end > end) return;
      snippet.append(text.slice(at, word.begin));
      var mark = document.createElement("mark");
      mark.textContent = text.slice(word.begin, word.end);
      snippet.append(mark);
      at = word.end;
    });
    snippet.append(text.slice(at, end));
    if (end < text.length) snippet.append(" " + zevroSearch.cut);
    return snippet;
  }

  // A found row gets its snippet when it comes into view.
  var current = searchOf("");
  var asked = 0;
  var watcher = new IntersectionObserver(function (entries) {
    entries.forEach(function (entry) {
      if (!entry.isIntersecting) return;
      var copy = entry.target;
      watcher.unobserve(copy);
      var query = current;
      var number = asked;
      withText(copy.order, function (text) {
        if (number !== asked) return;
        var snippet = snippetOf(text, query);
        if (snippet) copy.cells[0].appendChild(snippet);
      });
    });
  }, {rootMargin: "200px 0px"});

  var filtered = "";  // the text the rows of the whole table are filtered by
  function filterTable(text) {
    var shown = 0;
    rows.forEach(function (row) {
      var hit = text === "" || row.filterText.indexOf(text) !== -1;
      if (text !== filtered && row.hidden === hit) row.hidden = !hit;
      if (hit) shown++;
    });
    filtered = text;
    return shown;
  }
  var limit = zevroSearch.batch;
  var copied = 0;  // rows found that have their copy
  var matched = 0;
  // Copies the rows found, from the `copied`-th to the limit.
  function fill(text) {
    var n = 0;
    var fragment = document.createDocumentFragment();
    rows.forEach(function (row) {
      if ((text !== "" && row.filterText.indexOf(text) === -1) || held[row.order] !== current.words.length) return;
      if (n >= copied && n < limit) {
        var copy = row.cloneNode(true);
        copy.order = row.order;
        copy.hidden = false;
        fragment.appendChild(copy);
        watcher.observe(copy);
      }
      n++;
    });
    foundBody.appendChild(fragment);
    matched = n;
    copied = Math.min(n, limit);
  }
  // Shows the table for what is typed; `again` keeps the search and its
  // rows found so far (after sorting, or for the next batch).
  function show(again) {
    var text = filter.value.toLowerCase();
    if (!again) {
      current = searchOf(search.value);
      asked++;
      limit = zevroSearch.batch;
    }
    var searching = current.words.length > 0 && index !== null;
    if (!searching) {
      found.hidden = true;
      foundBody.textContent = "";
      more.hidden = true;
      all.classList.remove("aside");
      count.textContent = filterTable(text) + " van " + rows.length + " records";
      return;
    }
    if (!again) matchRows(current);
    if (again !== "more") {
      watcher.disconnect();
      foundBody.textContent = "";
      copied = 0;
    }
    fill(text);
    all.classList.add("aside");
    found.hidden = false;
    count.textContent = matched + " van " + rows.length + " records";
    more.hidden = copied === matched;
    more.textContent = "Toon er nog " + Math.min(zevroSearch.batch, matched - copied) + " van de " + (matched - copied);
  }
  function showMore() {
    if (more.hidden) return;
    limit += zevroSearch.batch;
    show("more");
  }
  more.addEventListener("click", showMore);
  new IntersectionObserver(function (entries) {
    if (entries.some(function (entry) { return entry.isIntersecting; })) showMore();
  }).observe(more);
  headRows.forEach(function (headRow) {
    for (var i = 0; i < headRow.cells.length; i++) {
      headRow.cells[i].querySelector("button").addEventListener("click", function (column) {
        sortBy(column);
        show("sorted");
      }.bind(null, i));
    }
  });
  filter.addEventListener("input", function () { show(false); });
  search.addEventListener("input", function () { show(false); });
  show(false);

  // The index is loaded after the page, which can be used meanwhile.
  state.textContent = "de woordenlijst wordt geladen\u2026";
  window.zevroWords = function (about, stream) {
    var parts = stream === "" ? [] : stream.split(" ");
    var words = new Array(parts.length / 2);
    var postings = new Array(parts.length / 2);
    for (var i = 0; i < words.length; i++) {
      words[i] = parts[2 * i];
      postings[i] = parts[2 * i + 1];
    }
    index = {words: words, postings: postings, chunks: about.chunks};
    state.textContent = "";
    show(false);
  };
  load(zevroSearch.wordsFile, function () {
    state.textContent = "de woordenlijst kon niet worden geladen";
  });
})();
</script>
</body>
</html>
)";

// Where the index lies and how snippets are made, from the names and
// constants of the index and of the command's snippets.
std::string SearchSettings() {
  // The settings become one global object that kScript reads by these property names, so a name
  // changed here has to change there too. The code adds no quotes around the texts:
  // AppendScriptString has to deliver whole string literals.
  std::string settings = "var zevroSearch = {wordsFile: ";
  // Relative to the report's own folder, because the script uses it unchanged as the source of a
  // script element. That file is expected to call zevroWords; until it does, the index is null and
  // typing in the search field leaves the whole table in view.
  AppendScriptString(std::string(kSearchFolder) + "/" + std::string(kWordsFile), &settings);
  settings += ", textFile: ";
  // Only the beginning of a name: the script adds the number of the text file, in plain decimal
  // from 0, and then the extension below. It picks the number by a binary search in the index's
  // list of first rows. With first rows 0, 50 and 120, row 70 lies in file 1. Each file is asked
  // for once, when a found row of it first comes into view.
  AppendScriptString(std::string(kSearchFolder) + "/" + std::string(kTextFilePrefix), &settings);
  settings += ", extension: ";
  // Added to the names of the text files only; the words file above is loaded under its name as
  // given.
  AppendScriptString(kScriptExtension, &settings);
  // Written as bare numbers because the script adds to them: 200 + 200 has to give 400, where
  // strings would give "200200". With 450 rows found, the first batch shows 200 and the button
  // offers 200 of the remaining 250, then 50 of 50, and then it hides. The two snippet lengths
  // count code points, not bytes: with a lead of 40, a first hit at character 100 makes the
  // snippet start at the first word that begins at 60 or later.
  settings += ", batch: " + std::to_string(kRowsAtOnce) +
              ", snippetLead: " + std::to_string(kSnippetLead) +
              ", snippetChars: " + std::to_string(kSnippetChars) + ", cut: ";
  // The mark for text left out, without spaces of its own: the script puts a space between it and
  // the snippet, before the text when the snippet starts past the beginning, and after it when it
  // stops short of the end.
  AppendScriptString(kSnippetCut, &settings);
  // The semicolon is needed: kScript follows directly and begins with a parenthesis, which
  // JavaScript would otherwise read as a call of this object.
  settings += "};\n";
  return settings;
}

// For texts as the cache stores them, in Windows-1252, while the page declares UTF-8: the byte E9,
// an e with acute accent, has to become C3 A9. Text that is UTF-8 already must not come through
// here, or it would be converted twice and show two wrong characters in place of one.
void AppendCacheText(std::string_view ansi, std::string* out) {
  std::string utf8;
  AppendAnsiAsUtf8(ansi, &utf8);
  AppendHtmlEscaped(utf8, Apostrophes::kEscaped, out);
}

// "1997-06-10 06:00:35", or nothing for 0.
std::string DateText(int32_t seconds) {
  // 0 stands for "no date" and gives an empty cell; without this line it would show as the first
  // second of 1970.
  if (seconds == 0) return "";
  // The two edits below rely on the form of IsoDate's result: ten characters of date, one
  // separator at index 10, the time, and one closing character. A change of that form, such as
  // fractions of a second, would break them silently.
  std::string text = IsoDate(seconds);
  text[10] = ' ';
  text.pop_back();
  return text;
}

// The cell holds the date twice: as readable text, which the filter searches (so "1997-06" finds a
// month), and as seconds in data-sort, which the sorting compares.
void AppendDateCell(int32_t seconds, std::string* out) {
  *out += "<td class=\"date\" data-sort=\"";
  // Left empty for a missing date. The script reads an empty value as minus infinity, so these
  // rows come before every dated one in rising order, also before dates earlier than 1970, whose
  // seconds are negative.
  if (seconds != 0) *out += std::to_string(seconds);
  *out += "\">" + DateText(seconds) + "</td>";
}

// Writes one table row, its cells in the order of the headings in kTableHead. The title has to
// stay the first cell, since the script hangs a found page's snippet there. Whether href is empty
// decides three things that must agree: the row's class, the opening tag and the closing tag of
// the address.
void AppendRow(const ReportRow& row, std::string* out) {
  *out += row.href.empty() ? "<tr class=\"absent\">" : "<tr>";
  *out += "<td>";
  // Goes straight to the escaping because a title is UTF-8 already, unlike the address and the
  // type. An empty title gives an empty cell, so that the later cells keep their positions.
  AppendHtmlEscaped(row.title, Apostrophes::kEscaped, out);
  *out += "</td><td class=\"address\">";
  // A long address shows its first three lines; all of it is there for the
  // filter.
  if (!row.href.empty()) {
    *out += "<a href=\"";
    // Escaped for HTML only. The percent-encoding that a file name needs in a link has to be in
    // href when the row is handed over.
    AppendHtmlEscaped(row.href, Apostrophes::kEscaped, out);
    *out += "\">";
  } else {
    *out += "<span>";
  }
  // The address as stored, not the link's target, is the visible text, and so also what the filter
  // and the sorting of this column work with.
  AppendCacheText(row.url, out);
  *out += row.href.empty() ? "</span>" : "</a>";
  *out += "</td><td>";
  AppendCacheText(row.content_type, out);
  *out += "</td><td class=\"number\" data-sort=\"" + std::to_string(row.size) + "\">" +
          std::to_string(row.size) + "</td>";
  // Visited before changed, as in the headings. Both cells look alike, so a swap would show no
  // error, only dates under the wrong heading.
  AppendDateCell(row.last_visited, out);
  // The "ja" or "nee" that follows tells whether the cached file is present and does not depend on
  // href: a row without a link can still say "ja".
  AppendDateCell(row.last_changed, out);
  *out += row.file_present ? "<td>ja</td>" : "<td>nee</td>";
  *out += "</tr>\n";
}

}  // namespace

// Both counts are taken on trust, as they are printed before any row is written; a caller that
// adds the rows one by one has to know them beforehand. The script counts the rows itself for the
// line above the table, so a wrong number of records would show as two different totals.
std::string ReportHead(uint64_t records, uint64_t copies, const std::vector<int32_t>& page_visits,
                       std::string_view cache_directory) {
  std::string head(kHead);
  head += "<p class=\"summary\">Cachemap ";
  // Escaped but not converted: the directory comes as the file system's bytes, not in the
  // Windows-1252 of the cache's texts, so AppendCacheText would be wrong here.
  AppendHtmlEscaped(cache_directory, Apostrophes::kEscaped, &head);
  // The folder's name comes from the layout's constant, so the sentence follows when that changes.
  // It is made a std::string first because a string_view cannot be joined to a string with a plus
  // sign.
  head += ": " + std::to_string(records) + " records, " + std::to_string(copies) +
          " bewaarde bestanden in de spiegel (map " + std::string(kSiteFolder) +
          "). Een adres met een link opent de bewaarde kopie.</p>\n";
  head += VisitChart(CountVisits(page_visits));
  // Comes last, since it leaves the table's body open: the next thing written to the page has to
  // be a row or the foot.
  head += kTableHead;
  return head;
}

// Gives callers the same row writer that ReportPage uses, so both ways of making the page yield
// equal rows. It only appends, so one buffer can take several rows before it is written out and
// emptied.
void AppendReportRow(const ReportRow& row, std::string* out) { AppendRow(row, out); }

// The order of the four parts is fixed: the first opens the script element, the next two define
// the data, and the last runs as soon as it is read and closes the page.
std::string ReportFoot() {
  std::string foot(kTableEnd);
  // The script reads zevroFolding.runs as pairs of a first code point and a kind, each valid up to
  // the next pair: 65, 0, 91, 1 gives 65 to 90 kind 0 and everything from 91 kind 1. Kind 0
  // belongs to a word, kind 1 ends it, and any other kind is passed over inside a word without
  // being added to its folded form.
  foot += FoldingScript();
  // Has to precede kScript, which reads the batch size while it starts up; the object would still
  // be undefined then.
  foot += SearchSettings();
  // In the index the script decodes, a word's rows are gaps less one, in base-64 digits of five
  // bits each, lowest first, where 32 means that more follows. "AgB" gives row 0, then 0 + 32 + 1
  // = 33. A search raises a row's count to n + 1 for word n only when it stands at n, so a row
  // that misses one word stays behind, and a row is found when its count equals the number of
  // words.
  foot += kScript;
  return foot;
}

// Holds the whole page in memory and goes through the rows three times, because the head needs the
// number of copies and the visits before the first row can be written.
std::string ReportPage(const std::vector<ReportRow>& rows, std::string_view cache_directory) {
  const size_t copies = static_cast<size_t>(std::count_if(
      rows.begin(), rows.end(), [](const ReportRow& row) { return !row.href.empty(); }));
  std::vector<int32_t> visits;
  for (const ReportRow& row : rows) {
    // Only pages count in the chart, not images or other files. A page without a visit date is
    // passed on as 0, so it is CountVisits that has to deal with that value.
    if (row.is_page) visits.push_back(row.last_visited);
  }
  std::string page = ReportHead(rows.size(), copies, visits, cache_directory);
  // In the order given, without sorting: the positions have to match the row numbers in the word
  // index.
  for (const ReportRow& row : rows) AppendRow(row, &page);
  page += ReportFoot();
  return page;
}

}  // namespace zevro::exporter
