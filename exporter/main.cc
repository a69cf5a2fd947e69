// zevexport: exports the cache index exactly. Each subcommand lives in a
// room of its own (list/, mirror/, search/, warc/) and adds itself to the command
// line from the table below.
#include <CLI/CLI.hpp>

#include "exporter/common/command_line.h"
#include "exporter/common/exit_status.h"
#include "exporter/common/export_context.h"
#include "exporter/common/messages.h"
#include "exporter/list/list_command.h"
#include "exporter/mirror/mirror_command.h"
#include "exporter/search/search_command.h"
#include "exporter/warc/warc_command.h"
#include "platform/env.h"
#include "platform/standard_options.h"
#include "platform/temporary_files.h"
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
  using zevro::Tr;
  namespace exporter = zevro::exporter;
  // Before anything else, as every program of Zevro does.
  if (zevro::FindStandardOption(argc, argv) == zevro::StandardOption::kVersion) {
    return exporter::PrintVersion();
  }
  zevro::StartTranslation();
  // A run ended by SIGINT, SIGTERM or SIGHUP leaves no temporary file.
  zevro::RemoveTemporariesOnSignals();
  exporter::ExportContext context;
  context.env = &zevro::PosixEnv();
  context.err_is_terminal = zevro::StandardErrorIsTerminal();

  CLI::App app(Tr("zevexport reads the cache index fat.db of a browser cache exactly, as a hash "
                  "file of the DB 1.85 library, and exports its records."),
               exporter::kProgramName);
  exporter::PrepareCommandLine(app);
  app.require_subcommand(1);
  app.footer(
      Tr("Exit status: 0 everything read and written; 1 no cache index; 2 the cache index is "
         "damaged and was read in part, or the output could not be written; 3 zevexport search "
         "found nothing; 64 a wrong command line, or an output that may not be written (in the "
         "cache). 'zevexport COMMAND --help' tells more."));
  int status = exporter::kExitOk;
  for (const AddCommand add : kCommands) add(app, context, &status);
  return exporter::ParseCommandLine(app, argc, argv).value_or(status);
}
