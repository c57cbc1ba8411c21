// kvx7ctl: the command line of the KVX7 controller library, for the people who commission a
// line: find a controller, set it up, check it, watch it, pull its buffered data and keep its
// settings in a file.
#include <CLI/CLI.hpp>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "commands.h"
#include "failure.h"
#include "usage.h"
#include "values.h"

namespace {

using namespace kvx7ctl;

// What every command's --help ends with: how a controller is chosen, and the exit codes.
const std::string& CommonFooter() {
    // Built on the first call and kept, so the reference stays valid for the footers, the man page
    // and the help that use it.
    static const std::string footer =
        "Controllers: --serial SN or --index N picks one of those the driver lists (default: KVX7_SERIAL, else the\n"
        "first); --sim [SN] makes a virtual controller (default SIM00001) that lives as long as this one command.\n"
        "Put these options before or after the subcommand; write --sim=SN right before a positional argument.\n"
        "\n" +
        ExitCodeFooter();
    return footer;
}

constexpr const char* kNameRule =
    "Names come from the library's exports: drop the KVX7_ prefix and the Get of a read, then put a\n"
    "hyphen before every further capital letter and lower it. Digits stay with the word before them,\n"
    "and the exports' own spellings are kept:\n"
    "  KVX7_OutAverageTimes      out-average-times\n"
    "  KVX7_HeadFloodLightAjust  head-flood-light-ajust\n"
    "  KVX7_SysRs232cBaudrate    sys-rs232c-baudrate\n"
    "  KVX7_GetAlarmState        alarm-state\n"
    "\n"
    "TARGET   the option that picks a head or an output (get reads both when it is left out)\n"
    "ACCESS   read-write, read-only (states) or write-only (actions)\n"
    "KIND     integer; count (a long count); decimal (six decimals); decimal(3) (the controller\n"
    "         keeps three decimals); memory copy (FROM,TO,WHAT)\n"
    "RANGE    the limits every value is checked against before anything is sent\n"
    "BACKUP   whether backup, restore and diff include the setting\n"
    "VALUES   what values select, where the controller documents it (the others are the controller's)";

// A subcommand's own notes, then what every subcommand shares.
std::string Footer(const std::string& notes) { return notes.empty() ? CommonFooter() : notes + "\n\n" + CommonFooter(); }

// A serial number as the driver takes it: 1 to 15 letters and digits.
std::string CheckSerial(const std::string& serial) {
    // CLI11 takes an empty string from a validator as success and other text as the error message,
    // hence the inverted looking result. The cast matters because isalnum is undefined for a
    // negative char, which a byte beyond ASCII can be.
    const bool valid = !serial.empty() && serial.size() <= 15 &&
                       std::all_of(serial.begin(), serial.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
    return valid ? std::string() : "a serial number is 1 to 15 letters and digits";
}

// Shared by get and set. CLI11 keeps references to the fields and fills them during the parse, so
// the TargetOptions passed in has to outlive app.parse().
void AddTargetOptions(CLI::App& command, TargetOptions& targets) {
    Choices(command.add_option("--head", targets.head, "sensor head A or B"), {"A", "B"}, true);
    Choices(command.add_option("--out", targets.out, "output 1 or 2"), {"1", "2"});
}

// Declares the whole command line, answers the hidden requests, parses, copies what was given into
// the option structs and hands over to one Run function, whose result is the exit code. Failures
// thrown on the way are left to RunReported().
int Run(int argc, char** argv) {
    CLI::App app{"kvx7ctl: set up, check, watch and back up a KVX7 laser sensor controller.", "kvx7ctl"};
    // Options are written --name on every system: a path such as /backups/line3.json is a path,
    // also on Windows, where CLI11 would take /backups for an option by default.
    app.allow_windows_style_options(false);
    // A lambda, so that the library is asked for its version when the flag is used and not while
    // the options are being declared.
    app.set_version_flag("--version", [] { return "kvx7ctl " KVX7CTL_VERSION " (library " + LibraryVersion() + ")"; });
    // Subcommands copy the footer, the fallthrough setting and the failure message from their
    // parent at the moment they are created. These calls must therefore stay ahead of the first
    // add_subcommand; a command without notes of its own shows this footer.
    app.footer(CommonFooter());
    app.require_subcommand(1);
    // Lets an option that a subcommand does not know go up to its parent, which is what makes
    // "kvx7ctl get --json out-span" work like "kvx7ctl --json get out-span".
    app.fallthrough();
    // Used by app.exit() for errors on the command line. With --json those errors go through
    // ReportFailure() instead and this text is not printed.
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "kvx7ctl: " + std::string(error.what()) + "\nRun with --help for more information.\n";
    });

    // The variables from here on are bound to options by reference and have to live until the
    // command has run. Where "not given" differs from each possible value, the option pointer is
    // kept too, and its count() is asked after the parse.
    Context context;
    std::string serial;
    uint32_t index = 0;
    std::string sim;
    auto* serialOption = app.add_option("--serial", serial, "the controller with this serial number")->check(CheckSerial);
    auto* indexOption = app.add_option("--index", index, "the controller at this position of the list, from 0");
    // Zero or one value: --sim may stand alone, and a word that follows it can be taken as the
    // serial number. That is why the footer asks for --sim=SN before a positional argument.
    auto* simOption = app.add_option("--sim", sim, "a virtual controller with this serial number")
                          ->expected(0, 1)
                          ->default_str("SIM00001")
                          ->check(CheckSerial);
    app.add_option("--sim-options", context.selection.simOptions, "driver options of the virtual controller, as seed=3:pacing=on")
        ->needs(simOption);
    // An exclusion in CLI11 works in both directions, so these three cover each pair of --serial,
    // --index and --sim.
    serialOption->excludes(indexOption)->excludes(simOption);
    indexOption->excludes(simOption);
    // The upper limit of 600000 ms is ten minutes; zero is refused.
    app.add_option("--timeout", context.link.timeoutMs, "read and write timeout in milliseconds")
        ->check(CLI::Range(1u, 600000u))
        ->capture_default_str();
    // The flag says the opposite of Link::bcc, which is true by default; it is inverted into the
    // link after the parse.
    bool noBcc = false;
    app.add_flag("--no-bcc", noBcc, "send and expect \"**\" instead of block check codes");
    app.add_flag("--json", context.json, "machine-readable output; errors as a JSON object on stderr");
    app.add_flag("-q,--quiet", context.quiet, "no progress and no notes on stderr, only warnings and errors (--progress still shows it)");
    app.add_flag("--trace", context.selection.trace, "the driver's frame trace on stderr: every request and reply");
    // Counts the repeats and not the first attempt: with 3, a read that keeps failing on the line
    // is sent up to four times.
    app.add_option("--retries", context.link.retries, "send a read request again this often after a line failure (never a write)")
        ->check(CLI::Range(0u, 100u))
        ->capture_default_str();

    CLI::App* help = app.add_subcommand("help", "Show the help of a command, as COMMAND --help does (of kvx7ctl itself without one).");
    // A vector, because a nested command takes several words: "help buffer limits get" gives three
    // names for CommandOf() to follow.
    std::vector<std::string> helpNames;
    help->add_option("command", helpNames, "the command, as buffer fetch");

    CLI::App* list = app.add_subcommand("list", "List the controllers the driver finds, with index and serial number.");
    CLI::App* info = app.add_subcommand("info", "Show the library's version, the active setting memory and the common and system settings.");
    CLI::App* settings = app.add_subcommand("settings", "List every setting and state by name, with what it applies to and its range.");
    settings->footer(Footer(kNameRule));

    CLI::App* get = app.add_subcommand("get", "Read settings and states by name.");
    std::vector<std::string> getNames;
    CompleteSettingNames(get->add_option("names", getNames, "setting or state names or exports (kvx7ctl settings lists them)"),
                         NameCompletion::Readable);
    bool getAll = false;
    get->add_flag("--all", getAll, "every readable setting and state, in the order of kvx7ctl settings");
    TargetOptions getTargets;
    AddTargetOptions(*get, getTargets);
    get->footer(Footer("A head's or an output's setting is read at both unless --head or --out picks one (with --all too)."));

    CLI::App* set = app.add_subcommand("set", "Write a setting or run an action, then show what the controller holds.");
    // Only the first word is required, so "set" alone is a usage error while the rest may stay
    // empty. Both are joined into one list before RunSet(): "set out-span 1.5" arrives there as
    // out-span and 1.5, "set out-span=1.5" as a single word.
    std::string setFirst;  // NAME, or the first NAME=VALUE
    std::vector<std::string> setRest;
    CompleteSettingNames(set->add_option("name", setFirst, "NAME, or NAME=VALUE (kvx7ctl settings lists the names)")->required(),
                         NameCompletion::Writable);
    CompleteSettingNames(
        set->add_option("values", setRest, "VALUE, or more NAME=VALUE; each checked against the setting's range before anything is sent"),
        NameCompletion::Writable);
    TargetOptions setTargets;
    AddTargetOptions(*set, setTargets);
    set->footer(Footer("A head's setting needs --head, an output's --out; with several NAME=VALUE each takes the option of its kind\n"
                       "(set --out 1 out-span=1.5 out-offset-input=0.1). All are checked before the first is sent, then written\n"
                       "in the order given. exec-mem-copy takes FROM,TO,WHAT. A decimal the setting keeps fewer decimals of is\n"
                       "shown as the controller holds it, noted \"(rounded from ...)\"."));

    CLI::App* measure = app.add_subcommand("measure", "Show both outputs' measured values with High, Go, Low and alarm.");
    MeasureOptions measureOptions;
    measure->add_flag("--watch", measureOptions.watch, "keep measuring until interrupted (Ctrl-C)");
    // The pointer is kept because the rate has a default: only count() tells whether the user gave
    // one, and giving one turns watching on.
    auto* rateOption = measure->add_option("--rate", measureOptions.rate, "readings a second while watching (implies --watch)")
        ->check(CLI::Range(0.01, 1000.0))
        ->capture_default_str();
    auto* countOption =
        measure->add_option("--count", measureOptions.count, "stop watching after this many readings, 0 never (implies --watch)");

    CLI::App* buffer = app.add_subcommand("buffer", "Configure, start, stop and read the data buffer.");
    buffer->require_subcommand(1);
    CLI::App* configure = buffer->add_subcommand("configure", "Write the buffering settings given, then show them all.");
    // Three lists run in step with BufferConfigureOptions(), entry i of each belonging to option
    // i. The values stay empty for options that were not given, so that RunBufferConfigure() can
    // tell them from those that were.
    std::vector<std::optional<std::string>> configureValues(BufferConfigureOptions().size());
    // Sized in advance and not grown in the loop: add_option() keeps a reference to each element,
    // and a reallocation would leave the earlier options pointing at freed memory.
    std::vector<std::string> configureTexts(BufferConfigureOptions().size());
    std::vector<CLI::Option*> configureOptions;
    for (std::size_t i = 0; i < BufferConfigureOptions().size(); ++i) {
        const ConfigureOption& option = BufferConfigureOptions()[i];
        const std::string target = option.target.empty() ? "" : " OUT" + std::string(option.target);
        // The help text is put together from the setting's own row, so the range shown follows the
        // library's table: a setting with target 1 reads as its name, " OUT1", a comma and the
        // range.
        configureOptions.push_back(configure->add_option(std::string(option.option), configureTexts[i],
                                                         std::string(option.setting) + target + ", " + kvx7::RangeText(Row(option.setting))));
    }
    CLI::App* start = buffer->add_subcommand("start", "Start a recording (a running one starts anew).");
    bool startWait = false;
    start->add_flag("--wait", startWait, "then wait until the recording has stopped (Ctrl-C ends the wait with exit 130, not the recording)");
    bool startProgress = false;
    start->add_flag("--progress", startProgress, "while waiting, the points recorded so far even when stderr is not a terminal");
    CLI::App* stop = buffer->add_subcommand("stop", "Stop the recording, keeping what was recorded.");
    CLI::App* status = buffer->add_subcommand("status", "Show the buffer's state, final data point and trigger count.");
    bool statusWait = false;
    status->add_flag("--wait", statusWait, "wait until the recording has stopped (by itself or by buffer stop; Ctrl-C: exit 130)");
    bool statusProgress = false;
    status->add_flag("--progress", statusProgress, "while waiting, the points recorded so far even when stderr is not a terminal");
    std::string statusOut = "1";
    Choices(status->add_option("--out", statusOut, "output 1 or 2"), {"1", "2"})->capture_default_str();
    CLI::App* fetch = buffer->add_subcommand("fetch", "Read recorded points into CSV (point,value) and optionally an SVG plot.");
    FetchOptions fetchOptions;
    // Kept apart from fetchOptions.to, which is set only when --to was given; otherwise the end is
    // the final data point, which is not known while parsing.
    uint32_t fetchTo = 0;
    Choices(fetch->add_option("--out", fetchOptions.out, "output 1 or 2"), {"1", "2"})->capture_default_str();
    Choices(fetch->add_option("--form", fetchOptions.form, "normal (text), binary or rapid (differences)"), {"normal", "binary", "rapid"})
        ->capture_default_str();
    fetch->add_option("--from", fetchOptions.from, "first point")->check(CLI::Range(1u, 99999u))->capture_default_str();
    auto* toOption = fetch->add_option("--to", fetchTo, "last point (default: the final data point)")->check(CLI::Range(1u, 99999u));
    fetch->add_option("--chunk", fetchOptions.chunk, "points a request")->check(CLI::Range(1u, 99999u))->capture_default_str();
    fetch->add_option("-o,--output", fetchOptions.output, "CSV file, - for standard output")->capture_default_str();
    fetch->add_option("--svg", fetchOptions.svg, "also draw the values into this SVG file");
    fetch->add_flag("--progress", fetchOptions.progress, "show the progress bar even when stderr is not a terminal");
    // A third level of commands: buffer and limits each require one subcommand, so the parse does
    // not end successfully at "buffer limits" alone.
    CLI::App* limits = buffer->add_subcommand("limits", "Read or write the per-point limit data as CSV.");
    limits->require_subcommand(1);
    CLI::App* limitsGet = limits->add_subcommand("get", "Read the four limit data of each point into CSV.");
    LimitsOptions limitsOptions;
    uint32_t limitsTo = 0;
    limitsGet->add_option("--from", limitsOptions.from, "first point")->check(CLI::Range(1u, 96000u))->capture_default_str();
    auto* limitsToOption = limitsGet->add_option("--to", limitsTo, "last point (default: the store count)")->check(CLI::Range(1u, 96000u));
    limitsGet->add_option("-o,--output", limitsOptions.output, "CSV file, - for standard output")->capture_default_str();
    limitsGet->add_flag("--progress", limitsOptions.progress, "show the progress bar even when stderr is not a terminal");
    limitsGet->footer(Footer("The CSV: point,upper-limit1,upper-limit2,lower-limit1,lower-limit2, one line a point, six decimals."));
    CLI::App* limitsSet = limits->add_subcommand("set", "Check a CSV file of limit data whole, then write its columns.");
    std::string limitsFile;
    limitsSet->add_option("file", limitsFile, "the CSV file, - for standard input")->required();
    limitsSet->footer(Footer("The CSV: a header point and one or more of upper-limit1, upper-limit2, lower-limit1, lower-limit2,\n"
                             "then one line a point, the points running on one by one (1 to 96000), values -999.999999 to 999.999999."));

    CLI::App* backup = app.add_subcommand("backup", "Save every kept setting of heads, outputs, common, system and buffering to a JSON file.");
    std::string backupFile;
    backup->add_option("file", backupFile, "the JSON file, - for standard output")->required();
    BackupOptions backupOptions;
    // Held as the word typed, since Choices() offers words; it becomes the allMemories flag just
    // before RunBackup().
    std::string backupMemories = "active";
    Choices(backup->add_option("--memories", backupMemories, "the active setting memory, or all 16"), {"active", "all"})
        ->capture_default_str();
    backup->add_flag("--limits", backupOptions.limits, "also the per-point limit data (points 1 to 96000 of all four sets)");
    backup->add_flag("--progress", backupOptions.progress, "the limit data's progress bar even when stderr is not a terminal");
    CLI::App* restore = app.add_subcommand("restore", "Check a backup file whole, then write its settings, reporting each that failed.");
    std::string restoreFile;
    restore->add_option("file", restoreFile, "the JSON file, - for standard input")->required();
    CLI::App* diff = app.add_subcommand("diff", "Show the settings where a backup file and the controller differ.");
    std::string diffFile;
    diff->add_option("file", diffFile, "the JSON file, - for standard input")->required();
    // The three commands share the description of the file; only diff adds the line about its exit
    // codes 0 and 6.
    for (CLI::App* command : {backup, restore, diff}) {
        command->footer(Footer(
            "The file: {\"format\": \"kvx7ctl-backup\", \"version\": 2, \"library\": ..., \"serial\": ..., \"memory\": ...,\n"
            " \"settings\": {\"head-setup-mode\": {\"A\": 0, \"B\": 0}, \"out-span\": {\"1\": 1.0, \"2\": 1.0}, \"cmn-sampling-cycle\": 2, ...}}\n"
            "The settings are those marked BACKUP in kvx7ctl settings; they address the active setting memory.\n"
            "With --memories all, \"settings\" holds those kept once and \"memories\" each memory's own, \"0\" to \"15\";\n"
            "with --limits, \"limits\" holds the per-point limit data. Files of version 1 are read too." +
            std::string(command == diff ? "\ndiff exits with 0 when the file and the controller agree, 6 when they differ (no failure exits with 6)." : "")));
    }

    // Looks for the flag in the raw words, because errors found before or during the parse must
    // already be in the right form. Searching for a string_view compares the text of the
    // arguments, where a plain char pointer would compare addresses.
    const bool jsonAsked = std::find(argv + 1, argv + argc, std::string_view("--json")) != argv + argc;
    const std::vector<std::string> words(argv + 1, argv + argc);
    // Hidden: what the bash completion and the build ask of the tool itself.
    if (!words.empty() && words[0] == "__complete") {
        // Answered before the parse, as "__complete" is not a declared subcommand and would be
        // refused there. It has to come after all declarations, because Complete() is given the
        // finished app. The words after the first are the ones to complete.
        std::cout << Complete(app, std::vector<std::string>(words.begin() + 1, words.end()));
        return kExitSuccess;
    }
    // Taken only when it is the sole word; with anything after it, the line goes on to the normal
    // checks.
    if (words.size() == 1 && words[0] == "__man") {
        std::cout << ManPage(app, CommonFooter(), KVX7CTL_VERSION);
        return kExitSuccess;
    }
    // Set now for failures thrown by the checks below, and set again from the parsed flag once
    // that is known.
    UseJsonErrors(jsonAsked);
    // A result other than null is the command that still needs a subcommand, such as buffer in
    // "kvx7ctl buffer". Either way the exit code is 1: with --json the choices go into one failure
    // message, otherwise they are printed as a list on stderr.
    if (const CLI::App* incomplete = CheckCommandLine(app, words)) {
        if (jsonAsked) {
            std::vector<std::string> names;
            // The filter that accepts everything is needed: without one, CLI11 returns the
            // subcommands that were parsed, and nothing has been parsed yet.
            for (const CLI::App* sub : incomplete->get_subcommands([](const CLI::App*) { return true; })) {
                names.push_back(sub->get_name());
            }
            throw Failure(kExitUsage, NeedsCommand(*incomplete) + ": " + CLI::detail::join(names, ", "));
        }
        std::cerr << CommandList(*incomplete);
        return kExitUsage;
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also throws for --help and --version, with exit code 0. Those are not failures, so
        // they pass on to app.exit(), which prints them, even when --json is given.
        if (error.get_exit_code() != 0 && jsonAsked) {
            ReportFailure(Failure(kExitUsage, error.what()));
            return kExitUsage;
        }
        // CLI11 has its own number for each kind of parse error; all of them except 0 become exit
        // code 1 here, so they cannot be confused with the tool's other codes.
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    }
    // The parsed flag replaces the raw search. The two can differ: after "--" the word --json is a
    // positional argument, though the search finds it.
    UseJsonErrors(context.json);
    UseQuiet(context.quiet);

    // The selection is filled from count() and not from the values, since index 0 is a valid
    // choice and also the variable's initial value.
    if (serialOption->count() > 0) {
        context.selection.serial = serial;
    }
    if (indexOption->count() > 0) {
        context.selection.index = index;
    }
    if (simOption->count() > 0) {
        // An empty name stands for the same serial number that the option's help gives as its
        // default.
        context.selection.sim = sim.empty() ? std::string("SIM00001") : sim;
    }
    // The session's controller, as --serial, where the command line names none.
    const char* defaultSerial = std::getenv("KVX7_SERIAL");
    // The variable counts only when none of the three options was given, so it cannot clash with
    // --index or --sim. Set but empty is treated as not set.
    if (serialOption->count() == 0 && indexOption->count() == 0 && simOption->count() == 0 && defaultSerial != nullptr &&
        *defaultSerial != '\0') {
        // CLI11 runs the check for options only, so the variable is checked by hand.
        // KVX7_SERIAL=AB-1 fails because of the hyphen and ends with exit code 1 and a message
        // that names the variable.
        const std::string problem = CheckSerial(defaultSerial);
        if (!problem.empty()) {
            throw Failure(kExitUsage, "KVX7_SERIAL=" + std::string(defaultSerial) + ": " + problem);
        }
        context.selection.serial = defaultSerial;
    }
    context.link.bcc = !noBcc;
    // "measure --count 10" watches without --watch. The counts are asked because even "--count 0",
    // which means no limit, is a request to watch.
    measureOptions.watch = measureOptions.watch || rateOption->count() > 0 || countOption->count() > 0;
    if (limitsToOption->count() > 0) {
        limitsOptions.to = limitsTo;
    }
    if (toOption->count() > 0) {
        fetchOptions.to = fetchTo;
    }
    // Moves over only the texts that were given, leaving the others as nullopt; an empty text
    // typed by the user is still a value.
    for (std::size_t i = 0; i < configureOptions.size(); ++i) {
        if (configureOptions[i]->count() > 0) {
            configureValues[i] = configureTexts[i];
        }
    }

    // An App converts to true when it was parsed. The nested commands are tested directly, without
    // asking for buffer or limits first, because a nested command is parsed only beneath its
    // parent.
    if (*help) {
        // Returns before a controller is opened, so help works with nothing connected.
        const CLI::App& command = CommandOf(app, helpNames);
        std::cout << command.get_formatter()->make_help(&command, CommandPath(command), CLI::AppFormatMode::Normal);
        return kExitSuccess;
    }
    if (*list) {
        return RunList(context);
    }
    if (*info) {
        return RunInfo(context);
    }
    if (*settings) {
        return RunSettings(context);
    }
    if (*get) {
        return RunGet(context, getNames, getTargets, getAll);
    }
    if (*set) {
        // Puts the required first word back in front of the rest, restoring the order typed, which
        // is also the order of writing.
        setRest.insert(setRest.begin(), setFirst);
        return RunSet(context, setRest, setTargets);
    }
    if (*measure) {
        return RunMeasure(context, measureOptions);
    }
    if (*configure) {
        return RunBufferConfigure(context, configureValues);
    }
    if (*start) {
        return RunBufferStart(context, startWait, startProgress);
    }
    if (*stop) {
        return RunBufferStop(context);
    }
    if (*status) {
        return RunBufferStatus(context, statusWait, statusOut, statusProgress);
    }
    if (*fetch) {
        return RunBufferFetch(context, fetchOptions);
    }
    if (*limitsGet) {
        return RunBufferLimitsGet(context, limitsOptions);
    }
    if (*limitsSet) {
        return RunBufferLimitsSet(context, limitsFile);
    }
    if (*backup) {
        backupOptions.allMemories = backupMemories == "all";
        return RunBackup(context, backupFile, backupOptions);
    }
    if (*restore) {
        return RunRestore(context, restoreFile);
    }
    // Needs no test of its own: the parse demands a subcommand at each level and all the others
    // have returned above. A new command must get its branch before this line, or it would run as
    // diff.
    return RunDiff(context, diffFile);
}

}  // namespace

namespace {

// Standard output through a buffer that keeps the reason of its first failed write: a stream
// only knows that a write failed, and errno is gone by the time the program ends.
class StandardOutput : public std::streambuf {
public:
    // The whole array is the put area, with no spare place kept for the character that overflow()
    // receives; overflow() must therefore drain before it stores it.
    StandardOutput() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int error() const { return error_; }

protected:
    // Called when the buffer is full. After a drain the put area is empty, so the character fits.
    // Returning eof makes the stream set its bad state, which CheckStandardOutput() looks at
    // later.
    int_type overflow(int_type c) override {
        if (!Drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // The argument may itself be eof, meaning there is nothing to store; not_eof turns it into
        // another value so that success is not read as failure.
        return traits_type::not_eof(c);
    }
    // Reached through std::cout.flush() and std::endl; -1 marks the stream as bad.
    int sync() override { return Drain() ? 0 : -1; }

private:
    bool Drain() {
        // The size must be taken before setp() below, which moves the write position back to the
        // start. The bytes themselves stay in the array until they are written.
        const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        // After the first failure nothing more is written and what was buffered is dropped, so
        // error_ keeps the original reason and no later output lands after a gap.
        if (error_ != 0) {
            return false;
        }
        // Cleared so that an old value is not taken for the reason of this write. The C standard
        // does not oblige fwrite to set errno, hence EIO as the reason when it is still 0.
        errno = 0;
        // The flush is part of the write: fwrite may only fill the C library's own buffer, and a
        // full disk would then show up after the exit code had been decided. An empty buffer
        // passes, as 0 bytes written equals size 0.
        if (std::fwrite(buffer_.data(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
        return true;
    }

    // 1 << 16 is 65536 bytes, so long output goes out in blocks of that size unless it is flushed
    // earlier.
    std::array<char, 1 << 16> buffer_{};
    int error_ = 0;
};

// What went to standard output must have got there: a full disk or a closed pipe's end is a
// file error, as for a file, not success. A failure already reported keeps its own code.
int CheckStandardOutput(StandardOutput& output, int exitCode) {
    // Pushes out the last partly filled buffer, whose failure would otherwise be missed by the
    // test below.
    std::cout.flush();
    if (output.error() == 0 && std::cout.good()) {
        return exitCode;
    }
    kvx7ctl::ReportFailure(
        kvx7ctl::OperationFailure(kvx7ctl::kExitFileError, "standard output", std::strerror(output.error() != 0 ? output.error() : EIO)));
    // Codes 0 and 6 both say that the command did its work, so lost output turns them into 4. A 3
    // from a controller failure stays 3, although the output failure is reported as well.
    return exitCode == kvx7ctl::kExitSuccess || exitCode == kvx7ctl::kExitDiffers ? kvx7ctl::kExitFileError : exitCode;
}

// Turns each exception into a message and an exit code, so that main() can still flush and restore
// std::cout. Failure is caught first because it derives from std::exception, whose handler would
// lose its code and fields; other exceptions carry no code and end as 3.
int RunReported(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const kvx7ctl::Failure& failure) {
        kvx7ctl::ReportFailure(failure);
        return failure.exitCode();
    } catch (const std::exception& error) {
        kvx7ctl::ReportFailure(kvx7ctl::Failure(kvx7ctl::kExitDeviceFailure, error.what()));
        return kvx7ctl::kExitDeviceFailure;
    } catch (...) {
        kvx7ctl::ReportFailure(kvx7ctl::Failure(kvx7ctl::kExitDeviceFailure, "unexpected failure"));
        return kvx7ctl::kExitDeviceFailure;
    }
}

}  // namespace

int main(int argc, char** argv) {
    StandardOutput output;
    // Installed before anything is printed, so help, version and command output all pass through
    // the buffer that records errors. RunReported() finishes before the check begins, as its
    // result is the check's argument.
    std::streambuf* const original = std::cout.rdbuf(&output);
    const int exitCode = CheckStandardOutput(output, RunReported(argc, argv));
    // The buffer is local to main() while std::cout lives on and is flushed at program exit;
    // without this it would then use a destroyed object.
    std::cout.rdbuf(original);
    return exitCode;
}
