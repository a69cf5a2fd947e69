#include "platform/translation.h"

#include <libintl.h>
#include <locale.h>
#include <unistd.h>

#include <string>

#include "platform/module_path.h"

namespace zevro {
namespace {

constexpr char kDomain[] = ZEVRO_TEXT_DOMAIN;

// The folders that may hold the catalogue, relative to the program's
// directory, in the order they are tried.
constexpr const char* kCatalogueFolders[] = {"/locale", "/../share/locale"};

// A folder holds the catalogue when it has the Dutch one, the language that
// every catalogue folder of Zevro holds.
bool HoldsCatalogue(const std::string& folder) {
  const std::string file = folder + "/nl/LC_MESSAGES/" + kDomain + ".mo";
  return ::access(file.c_str(), R_OK) == 0;
}

}  // namespace

void StartTranslation() {
  ::setlocale(LC_MESSAGES, "");
  ::setlocale(LC_CTYPE, "");
  const std::string module = ResolvedModuleFileName();
  const size_t slash = module.rfind('/');
  if (slash == std::string::npos) return;
  const std::string directory = module.substr(0, slash);
  for (const char* folder : kCatalogueFolders) {
    const std::string candidate = directory + folder;
    if (HoldsCatalogue(candidate)) {
      ::bindtextdomain(kDomain, candidate.c_str());
      return;
    }
  }
}

const char* Tr(const char* english) { return ::dgettext(kDomain, english); }

const char* Tr(const char* singular, const char* plural, unsigned long n) {
  return ::dngettext(kDomain, singular, plural, n);
}

}  // namespace zevro
