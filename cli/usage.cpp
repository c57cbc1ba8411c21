/*
 * Works on the tree of CLI11 commands: it checks a command line before it is run, suggests near
 * names, lists commands, completes words for a shell and writes the man page. WalkWords follows
 * the words down the tree for both CheckCommandLine, where an unknown word throws, and Complete,
 * where it does not. Completion also reads two static maps keyed by option pointer, which Choices
 * and CompleteSettingNames fill; they have to be called before Complete, on the same app, and that
 * app must still be alive.
 */
#include "usage.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "failure.h"
#include "kvx7/kvx7.hpp"

namespace kvx7ctl {

namespace {

// The options' words and the positionals' names, for completion; filled as the app is made.
std::map<const CLI::Option*, std::vector<std::string>>& ChoiceWords() {
    // Keyed by the option's address, so an entry is of use just as long as the app that owns the
    // option exists.
    static std::map<const CLI::Option*, std::vector<std::string>> words;
    return words;
}
std::map<const CLI::Option*, NameCompletion>& NamePositionals() {
    static std::map<const CLI::Option*, NameCompletion> positionals;
    return positionals;
}

std::vector<const CLI::App*> Subcommands(const CLI::App& command) {
    // The filter that accepts everything is needed: without a filter CLI11 returns the subcommands
    // parsed so far, not the ones defined.
    return command.get_subcommands([](const CLI::App*) { return true; });
}

const CLI::App* SubcommandOf(const CLI::App& command, const std::string& name) {
    for (const CLI::App* sub : Subcommands(command)) {
        // check_name also follows the aliases and the case rule set on the command, which
        // comparing get_name would miss.
        if (sub->check_name(name)) {
            return sub;
        }
    }
    return nullptr;
}

// Only a help directly below the program counts. The parent is tested first because the program
// itself has none.
bool IsHelpCommand(const CLI::App& command) { return command.get_parent() != nullptr && command.get_parent()->get_parent() == nullptr && command.get_name() == "help"; }

// Options are found in the command and, as CLI11 falls through, in the commands above it.
const CLI::Option* FindOption(const CLI::App& command, const std::string& name) {
    // The nearest command wins: its own option hides one of the same name further up. The name is
    // given with its dashes.
    for (const CLI::App* at = &command; at != nullptr; at = at->get_parent()) {
        if (const CLI::Option* option = at->get_option_no_throw(name)) {
            return option;
        }
    }
    return nullptr;
}

std::vector<std::string> LongOptionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* at = &command; at != nullptr; at = at->get_parent()) {
        for (const CLI::Option* option : at->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                // A name found at two levels, as --help can be, is listed once; otherwise a
                // suggestion or completion would show it twice.
                if (std::find(names.begin(), names.end(), "--" + name) == names.end()) {
                    names.push_back("--" + name);
                }
            }
        }
    }
    return names;
}

std::vector<std::string> CommandNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::App* sub : Subcommands(command)) {
        names.push_back(sub->get_name());
    }
    return names;
}

// Edits (insert, delete, change, swap two neighbours) from one word to the other.
std::size_t Distance(const std::string& a, const std::string& b) {
    // d[i][j] is the number of edits from the first i letters of a to the first j letters of b.
    // The extra row and column stand for the empty beginning, reached by deleting or inserting
    // every letter.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) {
        d[i][0] = i;
    }
    for (std::size_t j = 0; j <= b.size(); ++j) {
        d[0][j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Two neighbours swapped count as one edit: for "lsit" and "list" d[3][3] comes from
            // d[1][1] = 0 plus 1, where two changes would cost 2. The tests of i and j keep the
            // indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// "; did you mean 'restore'?" for a word two edits or fewer from a candidate (the nearest
// ones), else for the candidates it begins; empty when none is near.
std::string Suggestion(const std::string& word, const std::vector<std::string>& candidates, const std::string& prefix = "") {
    std::vector<std::string> nearest;
    std::size_t best = 3;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = Distance(word, candidate);
        if (distance < best && distance < word.size()) {
            best = distance;
            // A nearer candidate throws out those collected before it; equally near ones stay side
            // by side and are all offered.
            nearest.clear();
        }
        if (distance == best) {
            nearest.push_back(candidate);
        }
    }
    // Reached when no candidate is near by edits: "conf" is five letters short of "configure" but
    // begins it. One letter alone is too little to go by.
    if (nearest.empty()) {
        for (const std::string& candidate : candidates) {
            if (word.size() >= 2 && candidate.starts_with(word)) {
                nearest.push_back(candidate);
            }
        }
    }
    if (nearest.empty()) {
        return "";
    }
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < nearest.size(); ++i) {
        // Three names read "'a', 'b' or 'c'". The prefix goes inside the quotes, so that the
        // suggestion can be typed as it stands: 'buffer fetch'.
        text += (i == 0 ? "" : i + 1 == nearest.size() ? " or " : ", ") + ("'" + prefix + nearest[i] + "'");
    }
    return text + "?";
}

std::string Spaced(const std::string& path) { return path.empty() ? "" : path + " "; }

// The path below the program name: "buffer fetch"; empty for the program.
std::string InnerPath(const CLI::App& command) {
    // Built from the inside out: fetch first, then buffer put in front of it. The loop stops at
    // the app without a parent, so the program's name stays out.
    std::string path;
    for (const CLI::App* at = &command; at->get_parent() != nullptr; at = at->get_parent()) {
        path = at->get_name() + (path.empty() ? "" : " " + path);
    }
    return path;
}

Failure UnknownCommand(const CLI::App& command, const std::string& word) {
    // The path ends in a space here, so it can go before both the typed word and the suggestions:
    // 'buffer fech' and 'buffer fetch'. The candidates are compared without it.
    const std::string path = Spaced(InnerPath(command));
    return Failure(kExitUsage, "unknown command '" + path + word + "'" + Suggestion(word, CommandNames(command), path));
}

// Where a command line has got to, word by word, as CLI11 will read it.
struct Walk {
    const CLI::App* command;
    // Set only when the words end right after an option that takes a value; null otherwise.
    const CLI::Option* valueOf = nullptr;  // the next word is this option's value
    std::vector<std::string> positionals;  // of the command reached
};

// Follows the words from the program down and returns where they end. With check, an unknown
// command or long option throws a usage Failure; without it, an unknown option is passed over and
// an unknown command is kept as a positional, since a line being completed may be unfinished or
// wrong.
Walk WalkWords(const CLI::App& app, const std::vector<std::string>& words, bool check) {
    Walk walk{&app, nullptr, {}};
    bool dashes = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // After "--" each word is a positional, even one that begins with a hyphen or is a
        // command's name.
        if (dashes) {
            walk.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            dashes = true;
            continue;
        }
        // A lone "-" is no option and is read on as a command or positional.
        if (word.size() > 1 && word[0] == '-') {
            const bool joined = word.find('=') != std::string::npos;
            // "--memory=all" is looked up as "--memory". Without '=' find gives npos and substr
            // takes the whole word.
            const std::string name = word.substr(0, word.find('='));
            const CLI::Option* option = FindOption(*walk.command, name);
            if (option == nullptr) {
                // Short ones are left to CLI11: "-1.5" is a value.
                if (check && word.starts_with("--")) {
                    throw Failure(kExitUsage, "unknown option '" + name + "'" + Suggestion(name, LongOptionNames(*walk.command)));
                }
                continue;
            }
            // Nothing more to read: the value is in the same word, or the option is a flag and
            // takes none.
            if (joined || option->get_items_expected_max() == 0) {
                continue;
            }
            // The line ends here, so the word still to come is the value, also where the value is
            // optional.
            if (i + 1 == words.size()) {
                walk.valueOf = option;
            } else if (option->get_items_expected_min() > 0) {
                // A required value is stepped over whatever it looks like; otherwise a value
                // spelled like a command would move the walk into that command.
                ++i;
            } else if (!words[i + 1].starts_with("-") && SubcommandOf(*walk.command, words[i + 1]) == nullptr) {
                ++i;  // an optional value (--sim SN), unless a command or an option follows
            }
            continue;
        }
        // Where a command has commands of its own, a plain word must name one of them. The words
        // after help are its arguments and are collected, not followed.
        if (!IsHelpCommand(*walk.command) && !Subcommands(*walk.command).empty()) {
            const CLI::App* sub = SubcommandOf(*walk.command, word);
            if (sub == nullptr) {
                if (check) {
                    throw UnknownCommand(*walk.command, word);
                }
                walk.positionals.push_back(word);
                continue;
            }
            // From here on options are looked up in this command first, then in those above it.
            walk.command = sub;
            continue;
        }
        walk.positionals.push_back(word);
    }
    return walk;
}

// The candidates for a positional: setting names where the command's positional takes them.
std::vector<std::string> PositionalCandidates(const CLI::App& command, const std::vector<std::string>& given) {
    // The first positional registered with CompleteSettingNames decides; for a command without
    // one, such as one that takes a file, there are no candidates.
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        const auto found = NamePositionals().find(option);
        if (found == NamePositionals().end()) {
            continue;
        }
        std::vector<std::string> names;
        if (found->second == NameCompletion::Writable) {
            // set NAME VALUE: after a NAME without a value comes its value.
            if (std::any_of(given.begin(), given.end(), [](const std::string& word) { return word.find('=') == std::string::npos; })) {
                return {};
            }
        }
        for (const kvx7::Entry& entry : kvx7::Catalogue()) {
            if (found->second == NameCompletion::Readable && entry.readable()) {
                names.emplace_back(entry.name());
            } else if (found->second == NameCompletion::Writable && entry.writable()) {
                // The '=' is part of the candidate, so the value can be typed straight after it.
                names.push_back(std::string(entry.name()) + "=");
            }
        }
        return names;
    }
    return {};
}

// ---- roff ------------------------------------------------------------------------------------

// A text as roff shows it as written: backslashes and hyphens escaped, a leading dot or quote
// kept from being a request.
std::string Roff(const std::string& text) {
    // One pass over the letters, so the backslashes it adds are not escaped again. For the same
    // reason font marks such as \fB are put around the result and must not be passed through here.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // "\&" prints nothing but takes the first place: ".fi" becomes "\&.fi" and is shown instead of
    // obeyed. Just the start of the text is looked at, so a text of several lines has to come line
    // by line.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    // Leading spaces are kept on purpose: in RoffNotes an indent marks a table line, and the first
    // line may be one.
    while (!text.empty() && text.front() == '\n') {
        text.erase(0, 1);
    }
    return text;
}

// Notes as the footers write them: paragraphs between blank lines, filled, and indented lines
// (tables) kept as they are.
void RoffNotes(std::ostringstream& out, const std::string& notes) {
    std::istringstream lines(notes);
    std::string line;
    // verbatim: an .nf is open and needs its .fi. paragraph: a .PP is due before the next text; it
    // starts true for the first line, and several blank lines in a row still give one .PP.
    bool verbatim = false;
    bool paragraph = true;
    while (std::getline(lines, line)) {
        if (Trimmed(line).empty()) {
            // A blank line ends a table too, so filling is switched on again before the next
            // paragraph.
            if (verbatim) {
                out << ".fi\n";
                verbatim = false;
            }
            paragraph = true;
            continue;
        }
        const bool indented = line.starts_with(" ");
        if (paragraph) {
            out << ".PP\n";
            paragraph = false;
        }
        if (indented && !verbatim) {
            out << ".nf\n";
            verbatim = true;
        } else if (!indented && verbatim) {
            out << ".fi\n";
            verbatim = false;
        }
        out << Roff(line) << '\n';
    }
    // Notes that end in a table would otherwise leave filling off for the rest of the page.
    if (verbatim) {
        out << ".fi\n";
    }
}

std::string OptionTerm(const CLI::Option& option) {
    std::string names;
    // CLI11 keeps the names without dashes, so they are put back here, escaped. -q and --quiet on
    // a flag give "\fB\-q\fR, \fB\-\-quiet\fR".
    for (const std::string& name : option.get_snames()) {
        names += (names.empty() ? "" : ", ") + ("\\fB\\-" + Roff(name) + "\\fR");
    }
    for (const std::string& name : option.get_lnames()) {
        names += (names.empty() ? "" : ", ") + ("\\fB\\-\\-" + Roff(name) + "\\fR");
    }
    if (option.get_items_expected_max() > 0) {
        const std::string value = option.get_type_name();
        // A value that may be left out stands in square brackets.
        if (option.get_items_expected_min() == 0) {
            names += " [\\fI" + Roff(value) + "\\fR]";
        } else {
            names += " \\fI" + Roff(value) + "\\fR";
        }
    }
    return names;
}

void RoffOptions(std::ostringstream& out, const CLI::App& command) {
    for (const CLI::Option* option : command.get_options()) {
        // .TP takes the next line as the term and the text after it as the indented description,
        // so the term has to stay on one line.
        out << ".TP\n";
        if (option->get_positional()) {
            out << "\\fI" << Roff(option->get_name()) << "\\fR" << (option->get_items_expected_max() > 1 ? " ..." : "") << '\n';
        } else {
            out << OptionTerm(*option) << '\n';
        }
        std::string description = option->get_description();
        if (!option->get_default_str().empty()) {
            description += " (default: " + option->get_default_str() + ")";
        }
        out << Roff(description) << '\n';
    }
}

std::string Synopsis(const CLI::App& command) {
    std::string text = "\\fB" + Roff(CommandPath(command)) + "\\fR [\\fIOPTIONS\\fR]";
    if (!Subcommands(command).empty()) {
        text += " \\fICOMMAND\\fR";
    }
    // A required positional stands bare and an optional one in brackets; "..." follows a name that
    // takes more than one value.
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        const std::string name = "\\fI" + Roff(option->get_name()) + "\\fR" + (option->get_items_expected_max() > 1 ? " ..." : "");
        text += " " + (option->get_required() ? name : "[" + name + "]");
    }
    return text;
}

void RoffCommand(std::ostringstream& out, const CLI::App& command, const std::string& commonFooter) {
    // The quotes make a path of several words, such as "buffer fetch", one argument of .SS.
    out << ".SS \"" << InnerPath(command) << "\"\n" << Synopsis(command) << "\n.PP\n" << Roff(command.get_description()) << '\n';
    std::string notes = command.get_footer();
    // ManPage uses the common footer once for the whole page, so it is cut from the end of a
    // command's notes here. A footer that does not end in it is kept whole.
    if (notes.size() >= commonFooter.size() && notes.ends_with(commonFooter)) {
        notes.resize(notes.size() - commonFooter.size());
    }
    RoffNotes(out, Trimmed(notes));
    RoffOptions(out, command);
    // Depth first: the commands of a command follow it directly, as sections of the same level
    // with their full path.
    for (const CLI::App* sub : Subcommands(command)) {
        RoffCommand(out, *sub, commonFooter);
    }
}

struct Variable {
    const char* name;
    const char* text;
};
constexpr Variable kEnvironment[] = {
    {"KVX7_SERIAL",
     "The serial number of the controller to open when neither --serial, --index nor --sim is given, as --serial SN would."},
    {"FTD2XX_VIRTUAL",
     "Virtual controllers the driver makes, by serial number with driver options: SIM00001,SIM00002:seed=7. --sim names its own "
     "controller here for the one command."},
    {"FTD2XX_PORTS",
     "Serial ports the driver serves as controllers: SER0001=/dev/ttyS0,SIM00001=/dev/pts/7 (a kvx7-sim port is one of them)."},
    {"FTD2XX_TRACE",
     "stderr or a file name: the driver writes every request and reply there. --trace sets it to stderr."},
};

struct Example {
    const char* text;
    // May hold several command lines separated by line breaks; ManPage prints them unfilled, one
    // by one.
    const char* command;
};
constexpr Example kExamples[] = {
    {"Which controllers the driver finds:", "kvx7ctl list"},
    {"Both outputs' span of the controller SER0001:", "kvx7ctl --serial SER0001 get out-span"},
    {"Write two settings of output 1, checked before either is sent:", "kvx7ctl set --out 1 out-span=1.5 out-offset-input=0.1"},
    {"Keep every setting of all 16 memories in a file, and see later what changed:",
     "kvx7ctl backup --memories all line3.json\nkvx7ctl diff line3.json"},
    {"Record, wait for the recording to stop, and read output 1's points into CSV and a plot:",
     "kvx7ctl buffer start --wait\nkvx7ctl buffer fetch --out 1 -o points.csv --svg points.svg"},
    {"Try a command on a virtual controller:", "kvx7ctl --sim measure --watch --count 5"},
    {"Work with one controller all session long:", "export KVX7_SERIAL=SER0001\nkvx7ctl info"},
};

}  // namespace

// The one table behind both the help footer and the man page's EXIT STATUS, so an exit code added
// here shows up in both.
const std::vector<ExitCodeText>& ExitCodeTexts() {
    static const std::vector<ExitCodeText> texts{
        {kExitSuccess, "success"},
        {kExitUsage, "usage error: bad arguments or values (nothing was sent)"},
        {kExitNoDevice, "no such controller, or it cannot be opened"},
        {kExitDeviceFailure, "controller or communication failure"},
        {kExitFileError, "file error: a file cannot be read or written, or a backup file is invalid"},
        {kExitRestoreIncomplete, "restore incomplete: some settings were not written"},
        {kExitDiffers, "diff: the file and the controller differ (0: they agree)"},
        {kExitInterrupted, "interrupted by Ctrl-C or SIGTERM before it was done"},
    };
    return texts;
}

std::string ExitCodeFooter() {
    // ManPage searches for this very heading to cut the footer it is given; change the two
    // together.
    std::string text = "Exit codes:";
    for (const ExitCodeText& exit : ExitCodeTexts()) {
        text += "\n  " + std::to_string(exit.code) + "  " + exit.text;
    }
    return text;
}

// The words serve twice: CLI11 checks the value against them and Complete offers them. ignoreCase
// loosens the check alone; completion still compares letters as typed.
CLI::Option* Choices(CLI::Option* option, const std::vector<std::string>& words, bool ignoreCase) {
    ChoiceWords()[option] = words;
    if (ignoreCase) {
        return option->check(CLI::IsMember(words, CLI::ignore_case));
    }
    return option->check(CLI::IsMember(words));
}

void CompleteSettingNames(CLI::Option* positional, NameCompletion kind) { NamePositionals()[positional] = kind; }

// The last word is the one being typed, possibly empty; the words before it decide what can stand
// there. Returns one candidate a line, or an empty text when nothing fits.
std::string Complete(const CLI::App& app, const std::vector<std::string>& words) {
    const std::string current = words.empty() ? std::string() : words.back();
    const Walk walk = WalkWords(app, words.empty() ? words : std::vector<std::string>(words.begin(), words.end() - 1), false);
    std::vector<std::string> candidates;
    std::string prefix;  // kept before each candidate: "--out=" of "--out=1"
    std::string word = current;
    // Asked first, because a value belongs to its option even when it begins with a hyphen. An
    // option without registered words gives no candidates.
    if (walk.valueOf != nullptr) {
        const auto found = ChoiceWords().find(walk.valueOf);
        if (found != ChoiceWords().end()) {
            candidates = found->second;
        }
    } else if (current.starts_with("-") && current.find('=') != std::string::npos) {
        // "--out=1" splits into the prefix "--out=" and the word "1"; the option is looked up
        // without the '='.
        prefix = current.substr(0, current.find('=') + 1);
        word = current.substr(prefix.size());
        if (const CLI::Option* option = FindOption(*walk.command, current.substr(0, prefix.size() - 1))) {
            const auto found = ChoiceWords().find(option);
            if (found != ChoiceWords().end()) {
                candidates = found->second;
            }
        }
    } else if (current.starts_with("-")) {
        candidates = LongOptionNames(*walk.command);
    } else if (IsHelpCommand(*walk.command)) {
        try {
            // CommandOf throws when a word after help names no command. While completing that
            // simply means no candidates, so the Failure ends here.
            candidates = CommandNames(CommandOf(app, walk.positionals));
        } catch (const Failure&) {
        }
    } else if (!Subcommands(*walk.command).empty()) {
        candidates = CommandNames(*walk.command);
    } else {
        candidates = PositionalCandidates(*walk.command, walk.positionals);
    }
    std::string text;
    for (const std::string& candidate : candidates) {
        // All branches above are filtered here, so they can return their full lists; an empty word
        // lets everything through.
        if (candidate.starts_with(word)) {
            text += prefix + candidate + '\n';
        }
    }
    return text;
}

std::string ManPage(const CLI::App& app, const std::string& commonFooter, const std::string& version) {
    std::ostringstream out;
    out << ".TH KVX7CTL 1 \"\" \"kvx7ctl " << version << "\" \"User Commands\"\n"
        << ".SH NAME\nkvx7ctl \\- set up, check, watch and back up a KVX7 laser sensor controller\n"
        << ".SH SYNOPSIS\n" << Synopsis(app) << " [\\fIARGUMENTS\\fR]\n.br\n"
        << "\\fBkvx7ctl help\\fR [\\fICOMMAND\\fR ...]\n"
        << ".SH DESCRIPTION\n" << Roff(app.get_description()) << '\n';
    // The exit codes get a section of their own below, so the common footer is used up to their
    // heading. Without that heading find gives npos and the whole footer is taken.
    std::string controllers = commonFooter.substr(0, commonFooter.find("Exit codes:"));
    RoffNotes(out, Trimmed(controllers));
    out << ".SH OPTIONS\nThese options are taken before or after the command.\n";
    RoffOptions(out, app);
    out << ".SH COMMANDS\n";
    for (const CLI::App* command : Subcommands(app)) {
        RoffCommand(out, *command, commonFooter);
    }
    out << ".SH \"EXIT STATUS\"\n";
    for (const ExitCodeText& exit : ExitCodeTexts()) {
        out << ".TP\n.B " << exit.code << '\n' << Roff(exit.text) << '\n';
    }
    out << ".SH ENVIRONMENT\n";
    for (const Variable& variable : kEnvironment) {
        out << ".TP\n.B " << Roff(variable.name) << '\n' << Roff(variable.text) << '\n';
    }
    out << ".SH EXAMPLES\n";
    for (const Example& example : kExamples) {
        // .nf keeps the line breaks of the commands, which a filled paragraph would run together;
        // .RS and .RE indent them.
        out << ".PP\n" << Roff(example.text) << "\n.PP\n.RS\n.nf\n";
        std::istringstream lines(example.command);
        std::string line;
        while (std::getline(lines, line)) {
            out << Roff(line) << '\n';
        }
        out << ".fi\n.RE\n";
    }
    out << ".SH \"SEE ALSO\"\n\\fBkvx7\\-sim\\fR(1)\n";
    return out.str();
}

// Goes down one command for each name; no names give the program itself. An unknown name throws
// with the path reached so far, so the message shows where the lookup failed. The result is a
// reference into app.
const CLI::App& CommandOf(const CLI::App& app, const std::vector<std::string>& names) {
    const CLI::App* command = &app;
    for (const std::string& name : names) {
        const CLI::App* sub = SubcommandOf(*command, name);
        if (sub == nullptr) {
            throw UnknownCommand(*command, name);
        }
        command = sub;
    }
    return *command;
}

std::string CommandPath(const CLI::App& command) {
    const std::string inner = InnerPath(command);
    const CLI::App* root = &command;
    while (root->get_parent() != nullptr) {
        root = root->get_parent();
    }
    return root->get_name() + (inner.empty() ? "" : " " + inner);
}

// Throws a Failure for an unknown command or long option. Otherwise returns the command that still
// needs one of its own, for NeedsCommand or CommandList to word, or null when none is lacking.
const CLI::App* CheckCommandLine(const CLI::App& app, const std::vector<std::string>& words) {
    const Walk walk = WalkWords(app, words, true);
    // "buffer --help" is complete without a further command. The walk has already run, so an
    // unknown word is reported even beside --help.
    const bool help = std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return word == "-h" || word == "--help" || word == "--version";
    });
    if (!help && !IsHelpCommand(*walk.command) && !Subcommands(*walk.command).empty()) {
        return walk.command;
    }
    return nullptr;
}

// Without closing punctuation, so that a caller can go on with a colon and a list, as CommandList
// does.
std::string NeedsCommand(const CLI::App& command) {
    const std::string inner = InnerPath(command);
    return inner.empty() ? "a command is needed" : inner + " needs one of its commands";
}

std::string CommandList(const CLI::App& command) {
    std::string text = "kvx7ctl: " + NeedsCommand(command) + ":\n";
    // The longest name sets where the descriptions begin: with "configure" (9) the name "stop" is
    // followed by 9 + 2 - 4 = 7 spaces.
    std::size_t width = 0;
    for (const CLI::App* sub : Subcommands(command)) {
        width = std::max(width, sub->get_name().size());
    }
    for (const CLI::App* sub : Subcommands(command)) {
        text += "  " + sub->get_name() + std::string(width + 2 - sub->get_name().size(), ' ') + sub->get_description() + '\n';
    }
    const std::string inner = InnerPath(command);
    return text + "Run 'kvx7ctl help" + (inner.empty() ? "" : " " + inner) + "' for more.\n";
}

}  // namespace kvx7ctl
