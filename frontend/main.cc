// zevrowin: the front end. Answers --help and --version before anything
// else; otherwise creates the application and runs it. Other arguments go
// to Qt as they always did.
#include <optional>

#include "frontend/dialogs/zevro_app.h"
#include "platform/standard_options.h"

namespace {

constexpr char kProgram[] = "zevrowin";
constexpr char kUsage[] =
    "Gebruik: zevrowin [--help] [--version]\n"
    "De voorkant van Zevro: stel de cache en de uitslag in, start het onderzoek\n"
    "(zevscan), open de uitslag in de browser en wis een URL uit de cache.\n"
    "De instellingen staan in zevro.ini naast het programma.\n"
    "\n"
    "  --help     toon deze uitleg en stop\n"
    "  --version  toon naam en versie en stop\n";

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = zevro::AnswerStandardOption(argc, argv, kProgram, kUsage)) {
    return *status;
  }
  return zevro::RunZevro(argc, argv);
}
