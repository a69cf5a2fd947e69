/*
 * Runs the command line on CLI11 but words the help and the errors itself. PrepareCommandLine
 * installs HelpFormatter, which lays out the help from the app's commands and options and breaks
 * its lines with WrappedText. ParseCommandLine starts the parser and turns what it throws into the
 * help or into a message, each with an exit status. ParseErrorText chooses the message mostly from
 * the state the parser left behind, and only then from the exception. The help and the version go
 * out through WrittenOut, so that a failed write changes the exit status.
 */
#include "exporter/common/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "exporter/common/exit_status.h"
#include "exporter/common/messages.h"
#include "platform/standard_options.h"

namespace zevro::exporter {
namespace {

// The width of the help's lines, and the column where the texts of its
// lists begin at the latest (a longer name has its text on the next line).
constexpr size_t kHelpWidth = 79;
constexpr size_t kListTextColumn = 28;
constexpr size_t kListIndent = 2;

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t Columns(std::string_view text) {
  // The top two bits of a continuation byte are 10, so an "é", stored as 0xC3 0xA9, counts once.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Where a line's text begins, and where its continuation lines begin: under
// the text of a list entry (indented, a name, two spaces or more, a text),
// else at the line's own indent.
size_t TextStart(std::string_view line) {
  const size_t lead = line.find_first_not_of(' ');
  if (lead == std::string_view::npos) return 0;
  // Only an indented line can be a list entry. In "  csv   RFC 4180" the name begins at 2, the gap
  // at 5 and the text at 8, so 8 is returned.
  if (lead > 0) {
    const size_t gap = line.find("  ", lead);
    if (gap != std::string_view::npos) {
      const size_t text = line.find_first_not_of(' ', gap);
      if (text != std::string_view::npos) return text;
    }
  }
  return lead;
}

// Cuts at the last space that still fits, puts the remainder behind the hanging indent and repeats
// until it fits. At width 10, "aaaa bbbb cccc" has spaces at 4 and 9, is cut at 9 and gives "aaaa
// bbbb" and "cccc".
std::string WrappedLine(std::string_view line, size_t width) {
  size_t keep = TextStart(line);  // no break before this byte
  const std::string hang(Columns(line.substr(0, keep)), ' ');
  std::string rest(line);
  std::string out;
  while (Columns(rest) > width) {
    size_t cut = std::string::npos;
    for (size_t i = rest.find(' ', keep); i != std::string::npos; i = rest.find(' ', i + 1)) {
      if (Columns(std::string_view(rest).substr(0, i)) > width) {
        if (cut == std::string::npos) cut = i;  // a word longer than a line stays whole
        break;
      }
      cut = i;
    }
    const size_t next = cut == std::string::npos ? cut : rest.find_first_not_of(' ', cut);
    // With no space to break at, or only spaces after it, the remainder goes out as it is, even if
    // it is too long.
    if (next == std::string::npos) break;
    // The spaces around the cut are dropped on both sides, so no line ends in them.
    out += rest.substr(0, rest.find_last_not_of(' ', cut) + 1) + "\n";
    rest = hang + rest.substr(next);
    // The hang is all spaces, so its bytes equal its columns. The next search must begin behind
    // it, or the line could be cut inside its own indent.
    keep = hang.size();
  }
  return out + rest;
}

// "-h, --help"; a positional's name as it is.
std::string OptionName(const CLI::Option& option) {
  if (!option.nonpositional()) return option.get_name();
  std::string name;
  for (const std::string& s : option.get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  return name;
}

// A flag expects no items, which makes its maximum 0.
bool TakesValue(const CLI::Option& option) { return option.get_items_expected_max() > 0; }

// "--format csv|json|tsv", "--stale", "CACHE_DIR", "WORD...".
std::string OptionUse(const CLI::Option& option) {
  if (!option.nonpositional()) {
    return option.get_name() + (option.get_items_expected_max() > 1 ? "..." : "");
  }
  std::string use = OptionName(option);
  if (TakesValue(option)) use += " " + option.get_type_name();
  return use;
}

struct Entry {
  std::string name;
  std::string text;
};

// A list of entries, their texts in a column of their own.
std::string EntryList(const std::vector<Entry>& entries) {
  // The column fits the longest name, up to kListTextColumn: "--stale" alone gives 2 + 7 + 2 = 11.
  // The two spaces between name and text are what TextStart later recognises the entry by.
  size_t column = 0;
  for (const Entry& e : entries) column = std::max(column, kListIndent + Columns(e.name) + 2);
  column = std::min(column, kListTextColumn);
  std::string list;
  for (const Entry& e : entries) {
    std::string line = std::string(kListIndent, ' ') + e.name;
    // With the column at 28, a name of 24 characters still shares the line with its text (2 + 24 +
    // 2 = 28); one of 25 stands alone, and its text starts on the next line.
    if (Columns(line) + 2 > column) {
      list += line + "\n";
      line.clear();
    }
    list += line + std::string(column - Columns(line), ' ') + e.text + "\n";
  }
  return list;
}

class HelpFormatter final : public CLI::FormatterBase {
 public:
  // Serves both the app and a single command. With commands below it, the usage shows the general
  // forms; without any, it is one line made of the arguments and options.
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode /*mode*/) const override {
    // With a filter, get_subcommands gives the commands that were added; without one, as in
    // ParseCommandLine, it gives those found on the command line.
    const std::vector<const CLI::App*> commands =
        app->get_subcommands([](const CLI::App*) { return true; });
    std::vector<const CLI::Option*> arguments;
    std::vector<const CLI::Option*> options;
    for (const CLI::Option* option : app->get_options()) {
      (option->nonpositional() ? options : arguments).push_back(option);
    }

    std::vector<std::string> uses;
    if (!commands.empty()) {
      uses.push_back(name + " " + Tr("COMMAND") + " " + Tr("[ARGUMENT]..."));
      uses.push_back(name + " [" + Tr("COMMAND") + "] --help");
      if (app->get_option_no_throw("--version") != nullptr) uses.push_back(name + " --version");
    } else {
      std::string use = name;
      for (const CLI::Option* a : arguments) {
        use += " " + (a->get_required() ? OptionUse(*a) : "[" + OptionUse(*a) + "]");
      }
      for (const CLI::Option* o : options) {
        // The help flag is left out of the usage line but still appears in the list of options.
        if (o != app->get_help_ptr()) use += " [" + OptionUse(*o) + "]";
      }
      uses.push_back(use);
    }
    const std::string usage = Tr("Usage:");
    std::string text = usage + " " + uses[0] + "\n";
    for (size_t i = 1; i < uses.size(); ++i) {
      // Further forms are indented to stand under the first, past "Usage:" and its space.
      text += std::string(Columns(usage) + 1, ' ') + uses[i] + "\n";
    }
    text += app->get_description() + "\n";

    auto section = [&text](const char* title, const std::vector<Entry>& entries) {
      if (!entries.empty()) text += std::string("\n") + title + "\n" + EntryList(entries);
    };
    std::vector<Entry> entries;
    for (const CLI::App* c : commands) entries.push_back({c->get_name(), c->get_description()});
    section(Tr("Commands:"), entries);
    entries.clear();
    for (const CLI::Option* a : arguments) entries.push_back({OptionUse(*a), a->get_description()});
    section(Tr("Arguments:"), entries);
    entries.clear();
    for (const CLI::Option* o : options) entries.push_back({OptionUse(*o), o->get_description()});
    section(Tr("Options:"), entries);
    const std::string footer = app->get_footer();
    if (!footer.empty()) text += "\n" + footer + "\n";
    // Breaking comes last, because the hanging indents are worked out from the finished columns of
    // the lists.
    return WrappedText(text, kHelpWidth);
  }
};

// Writes `text` to standard output as the run's last words: true when it
// got there whole.
bool WrittenOut(const std::string& text) {
  // fwrite may only fill the buffer; the flush brings out a write error, such as a full disk,
  // while the exit status can still tell of it.
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

int OutputFailure() {
  PrintMessage(stderr, Tr("file error: standard output"));
  return kExitDamaged;
}

bool IsNameCharacter(char c) {
  return c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

// The option of `app` whose name the parser's `message` mentions first.
const CLI::Option* OptionIn(const CLI::App& app, const std::string& message) {
  const CLI::Option* found = nullptr;
  size_t first = std::string::npos;
  for (const CLI::Option* option : app.get_options()) {
    std::vector<std::string> names = {option->get_name()};
    for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string& name : names) {
      const size_t at = message.find(name);
      // When the name is not found this sum wraps round, but `whole` tests for npos before it uses
      // `end`.
      const size_t end = at + name.size();
      const bool whole =
          at != std::string::npos && (end == message.size() || !IsNameCharacter(message[end]));
      if (whole && at < first) {
        first = at;
        found = option;
      }
    }
  }
  return found;
}

// A lone "-" is taken as a plain word.
bool LooksLikeOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// What is wrong, in our words, for an error of the parser on `app` (whose
// command, if one was given, is `command`).
std::string ParseErrorText(const CLI::App& app, const CLI::App* command,
                           const CLI::ParseError& error) {
  // The order of the tests matters: words left over on the app itself are reported first, even
  // when a command was given too.
  const std::vector<std::string> top = app.remaining();
  if (!top.empty()) {
    return Formatted(LooksLikeOption(top[0]) ? Tr("unknown option: %s") : Tr("unknown command: %s"),
                     top[0].c_str());
  }
  if (command == nullptr) {
    std::string names;
    for (const CLI::App* c : app.get_subcommands([](const CLI::App*) { return true; })) {
      names += (names.empty() ? "" : ", ") + c->get_name();
    }
    return Formatted(Tr("a command is needed (%s)"), names.c_str());
  }
  // Words that the command did not take explain the failure better than the type of the exception,
  // so they come before it.
  const std::vector<std::string> extra = command->remaining();
  if (!extra.empty()) {
    return Formatted(
        LooksLikeOption(extra[0]) ? Tr("unknown option: %s") : Tr("one argument too many: %s"),
        extra[0].c_str());
  }
  // The first required option without a result is named. If there is none, the search by the
  // parser's text below still gets its turn.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_required() && option->count() == 0) {
        return Formatted(Tr("%s is missing"), option->get_name().c_str());
      }
    }
  }
  if (const CLI::Option* option = OptionIn(*command, error.what())) {
    const std::string name = OptionName(*option);
    if (!TakesValue(*option)) return Formatted(Tr("%s takes no value"), name.c_str());
    // count() is the number of results held, so a mismatch with 0 means that no value came with
    // the option.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option->count() == 0) {
      return Formatted(Tr("%s needs a value"), name.c_str());
    }
    return Formatted(Tr("%s: wrong value"), name.c_str());
  }
  return Tr("the command line is wrong");
}

// The message, and where to read more; the exit status.
int UsageFailure(const std::string& message, const CLI::App* command) {
  const std::string help = command != nullptr
                               ? std::string(kProgramName) + " " + command->get_name()
                               : std::string(kProgramName);
  // The message may hold words the user typed, so it is passed as an argument: a percent sign in
  // it must not be read as a format.
  PrintMessage(stderr, "%s", message.c_str());
  PrintMessage(stderr, Tr("'%s --help' tells more."), help.c_str());
  return kExitUsage;
}

}  // namespace

UsageError ChoiceError(std::string_view option, std::string_view value, std::string_view choices) {
  std::string listed;  // "csv, json, tsv"
  for (const char c : choices) listed += c == '|' ? std::string(", ") : std::string(1, c);
  return UsageError(Formatted(Tr("%s: %s is none of %s"), std::string(option).c_str(),
                              std::string(value).c_str(), listed.c_str()));
}

void PrepareCommandLine(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", Tr("shows this help and ends"));
  app.add_flag("--version")->description(Tr("shows the name and version and ends"));
}

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  // The command given, once the parser has seen it.
  auto given = [&app]() -> const CLI::App* {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? nullptr : parsed[0];
  };
  try {
    // This also runs the command's callback, so a UsageError thrown there arrives in the last
    // handler below. CallForHelp is itself a ParseError and has to be caught before it.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // help() called on the app gives the help of the command that was parsed, if there was one.
    return WrittenOut(app.help()) ? kExitOk : OutputFailure();
  } catch (const CLI::ParseError& error) {
    const std::string text = ParseErrorText(app, given(), error);
    // A word before the command: the help of zevexport itself tells more.
    return UsageFailure(text, app.remaining().empty() ? given() : nullptr);
  } catch (const UsageError& error) {
    return UsageFailure(error.what(), given());
  }
  return std::nullopt;
}

int PrintVersion() {
  if (WrittenOut(VersionLine(kProgramName))) return kExitOk;
  // Only now is there a message to give, in the user's language.
  StartTranslation();
  return OutputFailure();
}

std::string Paragraphs(std::initializer_list<const char*> paragraphs) {
  std::string text;
  for (const char* paragraph : paragraphs)
    text += (text.empty() ? "" : "\n\n") + std::string(paragraph);
  return text;
}

std::string WrappedText(std::string_view text, size_t width) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t end = text.find('\n', at);
    // When the text ends in a line break, `at` equals its size in the last round; substr allows
    // that and gives an empty piece, so the break is kept and nothing is added.
    out += WrappedLine(text.substr(at, end == std::string_view::npos ? end : end - at), width);
    if (end == std::string_view::npos) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

}  // namespace zevro::exporter
