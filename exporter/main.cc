// zevexport: exports the cache index exactly. Each subcommand lives in a
// room of its own (list/, mirror/, search/, warc/) and adds itself to the command
// line from the table below.
#include <CLI/CLI.hpp>

#include "exporter/common/exit_status.h"
#include "exporter/common/export_context.h"
#include "exporter/list/list_command.h"
#include "exporter/mirror/mirror_command.h"
#include "exporter/search/search_command.h"
#include "exporter/warc/warc_command.h"
#include "platform/env.h"
#include "platform/terminal.h"
#include "platform/translation.h"

namespace {

using AddCommand = void (*)(CLI::App& app, const zevro::exporter::ExportContext& context,
                            int* status);

constexpr AddCommand kCommands[] = {
    zevro::exporter::AddListCommand,
    zevro::exporter::AddMirrorCommand,
    zevro::exporter::AddSearchCommand,
    zevro::exporter::AddWarcCommand,
};

}  // namespace

int main(int argc, char** argv) {
  zevro::StartTranslation();
  zevro::exporter::ExportContext context;
  context.env = &zevro::PosixEnv();
  context.err_is_terminal = zevro::StandardErrorIsTerminal();

  CLI::App app(
      "zevexport leest de cache-index fat.db van een browsercache exact, als hash-bestand van "
      "de DB 1.85-bibliotheek, en voert zijn records uit.",
      "zevexport");
  app.require_subcommand(1);
  app.footer(
      "Afsluitstatus: 0 alles gelezen en geschreven; 1 geen cache-index; 2 de cache-index is "
      "beschadigd en deels gelezen, of de uitvoer kon niet worden geschreven; 64 een verkeerde "
      "aanroep; zevexport search geeft 3 als niets gevonden is. 'zevexport SUBCOMMANDO --help' "
      "vertelt meer.");
  int status = zevro::exporter::kExitOk;
  for (const AddCommand add : kCommands) add(app, context, &status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? zevro::exporter::kExitOk : zevro::exporter::kExitUsage;
  }
  return status;
}
