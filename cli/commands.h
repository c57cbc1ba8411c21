// The subcommands of kvx7ctl. Each returns the process's exit code or throws a Failure.
#ifndef KVX7CTL_COMMANDS_H
#define KVX7CTL_COMMANDS_H

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"

namespace kvx7ctl {

// What every subcommand shares: the controller, the link and the output form.
struct Context {
    Selection selection;
    Link link;
    bool json = false;
    bool quiet = false;  // -q: no progress unless asked for, no notes on stderr
};

// Notes on stderr ("waiting until ..."): not under -q, nor under --json, where stderr holds JSON only.
inline bool ShowsNotes(const Context& context) { return !context.quiet && !context.json; }
// A progress bar: when asked for (--progress), else when stderr is a terminal and neither -q
// nor --json keeps it quiet.
bool ShowsProgress(const Context& context, bool asked);

// --head A|B and --out 1|2 as given (empty: not given).
struct TargetOptions {
    std::string head;
    std::string out;
};

int RunList(const Context& context);
int RunInfo(const Context& context);
int RunSettings(const Context& context);
// all: every readable setting and state at every target, in the order of the listing.
int RunGet(const Context& context, const std::vector<std::string>& names, const TargetOptions& targets, bool all);
// arguments: NAME VALUE, or one or more NAME=VALUE, all checked before the first is sent.
int RunSet(const Context& context, const std::vector<std::string>& arguments, const TargetOptions& targets);

struct MeasureOptions {
    bool watch = false;   // also set by --rate and --count
    double rate = 2.0;    // readings a second while watching
    uint32_t count = 0;   // readings while watching; 0 until interrupted
};
int RunMeasure(const Context& context, const MeasureOptions& options);

// An option of `buffer configure` and the setting it writes.
struct ConfigureOption {
    std::string_view option;
    std::string_view setting;
    std::string_view target;  // "1" or "2" for a per-output setting
};
std::span<const ConfigureOption> BufferConfigureOptions();
// values: one per BufferConfigureOptions() row, empty when the option was not given.
int RunBufferConfigure(const Context& context, const std::vector<std::optional<std::string>>& values);
// wait: until the recording has stopped; progress: the points recorded so far on a bar even
// when stderr is not a terminal.
int RunBufferStart(const Context& context, bool wait, bool progress);
int RunBufferStop(const Context& context);
// out: "1" or "2", the output whose state and counts are read.
int RunBufferStatus(const Context& context, bool wait, const std::string& out, bool progress);

struct FetchOptions {
    std::string out = "1";
    std::string form = "normal";
    uint32_t from = 1;
    std::optional<uint32_t> to;  // default: the final data point
    uint32_t chunk = 1000;
    std::string output = "-";
    std::string svg;
    bool progress = false;
};
int RunBufferFetch(const Context& context, const FetchOptions& options);

// buffer limits get: the per-point limit data of points from..to (default 1 to the store count)
// to a CSV file; buffer limits set: the columns of such a file written to the controller.
struct LimitsOptions {
    uint32_t from = 1;
    std::optional<uint32_t> to;
    std::string output = "-";
    bool progress = false;
};
int RunBufferLimitsGet(const Context& context, const LimitsOptions& options);
int RunBufferLimitsSet(const Context& context, const std::string& file);

struct BackupOptions {
    bool allMemories = false;  // all 16 setting memories, not only the active one
    bool limits = false;       // the per-point limit data too
    bool progress = false;     // the progress bar even when stderr is not a terminal
};
int RunBackup(const Context& context, const std::string& file, const BackupOptions& options);
int RunRestore(const Context& context, const std::string& file);
int RunDiff(const Context& context, const std::string& file);

class Progress;
// Points first to last of one set of limit data in millionths, in requests of 1000 points, each
// counted on the progress bar; a failure is named "COMMAND NAME points A to B".
std::vector<int64_t> ReadLimitData(kvx7::Controller& controller, const kvx7::LimitDataSet& set, std::string_view name, uint32_t first,
                                   uint32_t last, const std::string& command, Progress& progress);

// Shared by the commands: the value of one row at one target, to print or to put in JSON.
struct Reading {
    const kvx7::Entry* entry;
    kvx7::Target target;
    kvx7::Value value;
};
void PrintReadings(const Context& context, const std::vector<Reading>& readings);

}  // namespace kvx7ctl

#endif  // KVX7CTL_COMMANDS_H
