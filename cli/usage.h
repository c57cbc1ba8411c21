// What kvx7ctl says about its own command line, all read from the one CLI11 app so that
// nothing can go stale: the exit codes and environment it documents, completion candidates
// (the hidden `kvx7ctl __complete WORDS...` the bash completion calls), the man page (the
// hidden `kvx7ctl __man`, run at build time), `kvx7ctl help COMMAND`, and the checks made
// before CLI11 parses: an unknown command or option with a suggestion, a command that needs
// one of its own commands.
#ifndef KVX7CTL_USAGE_H
#define KVX7CTL_USAGE_H

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kvx7ctl {

// The exit codes as --help and the man page list them.
struct ExitCodeText {
    int code;
    const char* text;
};
const std::vector<ExitCodeText>& ExitCodeTexts();
// "Exit codes:\n  0  success\n..." for the --help footer.
std::string ExitCodeFooter();

// An option whose values are one of a few words: the check, and the words for completion.
CLI::Option* Choices(CLI::Option* option, const std::vector<std::string>& words, bool ignoreCase = false);

// A positional argument that completes to setting names: readable ones (get) or writable
// ones written NAME= (set).
enum class NameCompletion { Readable, Writable };
void CompleteSettingNames(CLI::Option* positional, NameCompletion kind);

// The candidates for the last of the words (the words after the program name, the last the
// one being completed, possibly empty), one a line.
std::string Complete(const CLI::App& app, const std::vector<std::string>& words);

// The man page kvx7ctl.1 in roff; commonFooter is the part of every command's footer that the
// page says once in its own sections.
std::string ManPage(const CLI::App& app, const std::string& commonFooter, const std::string& version);

// The command a sequence of command names selects ("buffer", "fetch"); a Failure (usage, exit
// 1) with a suggestion when one is not known.
const CLI::App& CommandOf(const CLI::App& app, const std::vector<std::string>& names);
// "kvx7ctl buffer fetch": the names that --help of the command shows in its usage line.
std::string CommandPath(const CLI::App& command);

// Checks the words before CLI11 parses them: an unknown command or long option is a Failure
// (usage) with a suggestion; a command that needs one of its own commands and got none (and
// no --help) is returned, to be listed.
const CLI::App* CheckCommandLine(const CLI::App& app, const std::vector<std::string>& words);
// "buffer needs one of its commands", "a command is needed".
std::string NeedsCommand(const CLI::App& command);
// "kvx7ctl: buffer needs one of its commands:" and a line for each with what it does.
std::string CommandList(const CLI::App& command);

}  // namespace kvx7ctl

#endif  // KVX7CTL_USAGE_H
