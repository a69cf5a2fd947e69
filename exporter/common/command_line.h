// zevexport's command line in the user's language. CLI11 parses it; its
// help is laid out here, from the commands' own descriptions (texts of the
// catalogue), and every error of the parser becomes a message of ours:
// "zevexport: " and what is wrong, then a line that names the help to read.
// No text of CLI11 reaches the user.
//
// A command adds itself to the app with add_subcommand(NAME, DESCRIPTION)
// and its arguments with add_option / add_flag, each with a description;
// an option's value is named in the help by its type_name (for a choice,
// the choices: "csv|json|tsv"). A value that CLI11 cannot judge is checked
// in the command's callback, which throws a UsageError.
#ifndef ZEVRO_EXPORTER_COMMON_COMMAND_LINE_H_
#define ZEVRO_EXPORTER_COMMON_COMMAND_LINE_H_

#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace zevro::exporter {

// A wrong command line found by a command: what() is the message (from
// the catalogue, without "zevexport: ").
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The error for `value` of `option` when it is none of `choices`
// ("csv|json|tsv").
UsageError ChoiceError(std::string_view option, std::string_view value, std::string_view choices);

// Makes `app` answer --help with our help and list --version (which main
// answers itself before any parsing: PrintVersion). Called before any
// command is added, so that each inherits the help.
void PrepareCommandLine(CLI::App& app);

// Parses the command line, which runs the command given. nullopt when the
// command ran (its status is the one it left); otherwise the exit status:
// 0 after the help, 64 after a message on a wrong command line, 2 when
// standard output could not be written.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

// Writes "zevexport (Zevro) VERSION" to standard output; the exit status.
int PrintVersion();

// The paragraphs of a help, one after the other with a blank line between.
std::string Paragraphs(std::initializer_list<const char*> paragraphs);

// `text` broken into lines of at most `width` characters (UTF-8 counted by
// character) at spaces. Each line of `text` is broken on its own, its
// continuation indented as the line is, or, for a line that is an entry of
// a list ("  csv   RFC 4180: ..."), under the entry's text.
std::string WrappedText(std::string_view text, size_t width);

}  // namespace zevro::exporter

#endif  // ZEVRO_EXPORTER_COMMON_COMMAND_LINE_H_
