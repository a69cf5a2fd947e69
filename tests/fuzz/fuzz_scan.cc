// Any bytes as "fat.db", any option set: the whole scanner run, written to
// memory. The first input byte picks the options, (bits 3 to 5) the size of
// the pieces in which the cache index is read, from one byte to more than a
// block, and (bit 6) the plain search instead of the processor's best; the
// rest is the cache index.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scanner/run.h"
#include "shared/index_file.h"
#include "tests/support/mem_env.h"
#include "tests/support/reference_scan.h"

namespace zevro {
namespace {

constexpr char kCache[] = "/c";

bool IsPlainName(const std::string& name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// Which cached files are present: a fixed rule over the name, blind to the
// case of its letters as the cache's file system is.
bool Present(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsPlainName(name) && std::hash<std::string>{}(folded) % 3 != 0;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
  }
}

}  // namespace
}  // namespace zevro

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zevro;
  if (size < 1) return 0;
  const unsigned options = data[0];
  const std::string index(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The cached files that are present hold the start of the input too, so
  // that titles are read from hostile pages.
  const std::string page = index.substr(0, 600);
  ReferenceScanResult reference = ReferenceScan(index, Present);
  MemEnv env;
  env.AddDirectory("/p");
  env.AddDirectory(kCache);
  env.SetFile("/c/fat.db", index);
  for (const ReferenceLine& line : reference.lines) {
    if (Present(line.local_name)) env.SetFile(std::string(kCache) + "/" + line.local_name, page);
  }
  std::string settings = "[Zevro]\r\nCache directory=/c\r\n";
  settings += "Show local name=" + std::to_string(options & 1) + "\r\n";
  settings += "Show type=" + std::to_string((options >> 1) & 1) + "\r\n";
  settings += "Extract Title=" + std::to_string((options >> 2) & 1) + "\r\n";
  env.SetFile("/p/zevro.ini", settings);

  RunSetup setup;
  setup.env = &env;
  setup.module_path = "/p/zevscan";
  constexpr size_t kPieces[] = {kPieceSize, 1, 7, 199, 4099, BlockSize - 1, BlockSize + 1, 65536};
  setup.reading.piece_size = kPieces[(options >> 3) & 7];
  if ((options & 64) != 0) setup.reading.sift = Sift::kPlain;
  Check(RunScanner(setup) == kExitOk, "run ends with status 0");

  // The index file: exactly one CR LF line per URL, as the reference finds.
  std::string expected_index;
  for (const ReferenceLine& line : reference.lines) {
    expected_index += FormatIndexLine(line.position, line.local_name);
  }
  Check(env.File("/p/zevro.dat") == expected_index, "index file matches the reference scan");

  // The report: one link per reported entry, and no '<' or '"' from the
  // cache index inside a link line.
  const std::string& report = env.File("/p/result.htm");
  Check(report.size() >= 22 &&
            report.compare(report.size() - 22, 22, "</PRE></BODY></HTML>\r\n") == 0,
        "report ends with its footer");
  size_t body = report.find("Adres   <HR>\r\n");
  Check(body != std::string::npos, "column line present");
  size_t links = 0;
  for (size_t at = report.find("<A HREF=\"", body); at != std::string::npos;
       at = report.find("<A HREF=\"", at + 1)) {
    ++links;
    size_t end = report.find("</A>\r\n", at);
    Check(end != std::string::npos, "link line ends with </A> and CR LF");
    std::string_view inner(report.data() + at + 9, end - at - 9);
    size_t close = inner.find("\">");
    Check(close != std::string::npos, "HREF is closed");
    Check(inner.find('"') == close && inner.find('<') == std::string::npos,
          "no raw quote or '<' inside the link");
    size_t line_start = report.rfind("\r\n", at);
    std::string_view columns(report.data() + line_start + 2, at - line_start - 2);
    Check(columns.find('<') == std::string::npos && columns.find('"') == std::string::npos,
          "no raw quote or '<' in the columns");
  }
  Check(links == reference.entries.size(), "one link per reported entry");
  return 0;
}
