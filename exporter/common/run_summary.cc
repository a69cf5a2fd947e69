#include "exporter/common/run_summary.h"

#include "exporter/common/messages.h"

namespace zevro::exporter {
namespace {

unsigned long long U(uint64_t value) { return static_cast<unsigned long long>(value); }

std::string Records(const RunSummary& s) {
  return Formatted(Tr("%llu record", "%llu records", s.records), U(s.records));
}

std::string DamagedPages(const RunSummary& s) {
  return Formatted(Tr("%llu damaged page", "%llu damaged pages", s.damaged_pages),
                   U(s.damaged_pages));
}

}  // namespace

std::string MirrorSummaryText(const RunSummary& s) {
  const std::string copies = Formatted(Tr("%llu copy", "%llu copies", s.written), U(s.written));
  const std::string rewritten = Formatted(
      Tr("%llu page rewritten", "%llu pages rewritten", s.pages_rewritten), U(s.pages_rewritten));
  return Formatted(Tr("%s, %s, %s, %s; the mirror: %s"), Records(s).c_str(), copies.c_str(),
                   rewritten.c_str(), DamagedPages(s).c_str(), s.output.c_str());
}

std::string WarcSummaryText(const RunSummary& s) {
  const std::string responses =
      Formatted(Tr("%llu response", "%llu responses", s.written), U(s.written));
  return Formatted(Tr("%s, %s, %s; the WARC file: %s"), Records(s).c_str(), responses.c_str(),
                   DamagedPages(s).c_str(), s.output.c_str());
}

void PrintSummary(const ExportContext& context, const RunSummary& summary,
                  const std::string& text) {
  if (context.err_is_terminal && !summary.output.empty()) {
    PrintMessage(context.err, "%s", text.c_str());
  }
}

}  // namespace zevro::exporter
