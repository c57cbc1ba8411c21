/*
 * Turns the JSON of a backup file into settings ready to write and compares them with what a
 * controller holds. BackupOrRefuse calls LoadBackup and throws once a problem was collected, so
 * its callers go on only with a file that was read without one. Differences then pairs the saved
 * settings with the values held now, and DifferenceJson makes a reply row of such a pair.
 */
#include "backup_reading.h"

#include "http_errors.h"
#include "request_values.h"
#include "value_reading.h"

namespace kvx7web::api {

std::vector<Saved> LoadBackup(const Json& file, std::vector<std::string>& problems) {
    // Values keep the page's names and texts ("out-span OUT1: a decimal number is needed ...").
    const auto place = [](const std::string&, const kvx7::Entry& entry, kvx7::Target target) { return Label(entry, target); };
    kvx7front::backup::Contents contents = kvx7front::backup::Read(file, kvx7front::ValueFromRequestJson, problems, place);
    // The page restores the active memory alone; a file of all memories or limit data is read
    // whole by kvx7ctl, not in part here.
    for (const char* key : {"memories", "limits"}) {
        if (file.is_object() && file.contains(key)) {
            problems.push_back("\"" + std::string(key) + "\": kvx7-web restores the active memory's settings only; restore this file with kvx7ctl");
        }
    }
    // The settings come back even when problems were added, so the caller must look at problems
    // first. The move is spelled out because a member of a local object is not moved by a plain
    // return.
    return std::move(contents.settings);
}

Json DifferenceJson(const Difference& difference) {
    const Saved& saved = *difference.saved;
    return {{"name", std::string(saved.entry->name())},
            {"target", std::string(kvx7::TargetKey(saved.target))},
            {"label", Label(*saved.entry, saved.target)},
            {"file", ValueJson(saved.value)},
            {"controller", ValueJson(difference.held)}};
}

// Each result points into saved, so that vector must outlive the results and stay unchanged
// meanwhile. Settings that agree leave no entry; the rest keep the order of saved.
std::vector<Difference> Differences(kvx7::Controller& controller, const std::vector<Saved>& saved) {
    std::vector<Difference> differences;
    for (const Saved& each : saved) {
        kvx7::Value held = controller.read(*each.entry, each.target);
        if (!kvx7::SameValue(held, each.value)) {
            differences.push_back({&each, std::move(held)});
        }
    }
    return differences;
}

std::vector<Saved> BackupOrRefuse(const Json& file, const std::string& operation) {
    std::vector<std::string> problems;
    std::vector<Saved> saved = LoadBackup(file, problems);
    if (!problems.empty()) {
        Problem problem = Refused(400, operation, "the file is not a backup that can be restored (" + std::to_string(problems.size()) +
                                                      (problems.size() == 1 ? " problem)" : " problems)"));
        problem.extra["problems"] = problems;
        throw Failure{problem};
    }
    return saved;
}

// A serial that is not a JSON string counts as none: 1234 without quotes gives null.
Json FileSerial(const Json& file) {
    const Json* serial = Member(file, "serial");
    return serial != nullptr && serial->is_string() ? *serial : Json();
}

}  // namespace kvx7web::api
