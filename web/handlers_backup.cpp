/*
 * Serves the download of a controller's settings as a backup file, the preview of a restore and
 * the restore itself. Both restore handlers check the whole body with BackupOrRefuse before they
 * turn to the worker, then compare it with the controller in one run there. The preview only
 * reports the differences; the restore computes them afresh and writes just those, so it does not
 * depend on an earlier preview.
 */
#include "handlers.h"

#include "backup_format.h"
#include "backup_reading.h"
#include "http_errors.h"

namespace kvx7web::api {

Response GetBackup(Context& context) {
    Json file = OnController(*context.worker, "backup", [&](kvx7::Controller& controller) {
        Json head = kvx7front::backup::NewFile("", controller.serial(), controller.activeMemory());
        head["settings"] = kvx7front::backup::WriteSettings(kvx7front::backup::Scope::Any, [&](const kvx7::Entry& entry, kvx7::Target target) {
            return ValueJson(controller.read(entry, target));
        });
        return head;
    });
    file["library"] = LibraryVersion();
    Response response;
    response.body = Dump(file, 2) + "\n";
    // "attachment" makes the browser save the reply under this name instead of showing it.
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + context.worker->serial() + "-backup.json\"");
    return response;
}

Response RestorePreview(Context& context) {
    const std::vector<Saved> saved = BackupOrRefuse(context.body, "restore preview");
    Json changes = Json::array();
    std::string serial;
    // The lambda fills serial and changes by reference, and its return value becomes unchanged. A
    // saved setting yields at most one difference, so the subtraction cannot go below zero: 40
    // saved with 3 differing gives 37.
    const std::size_t unchanged = OnController(*context.worker, "restore preview", [&](kvx7::Controller& controller) {
        serial = controller.serial();
        const std::vector<Difference> differences = Differences(controller, saved);
        for (const Difference& difference : differences) {
            changes.push_back(DifferenceJson(difference));
        }
        return saved.size() - differences.size();
    });
    return JsonResponse(200, {{"changes", changes}, {"unchanged", unchanged}, {"settings", saved.size()}, {"serial", serial},
                              {"file-serial", FileSerial(context.body)}});
}

Response Restore(Context& context) {
    const std::vector<Saved> saved = BackupOrRefuse(context.body, "restore");
    Json written = Json::array();
    Json failed = Json::array();
    std::size_t unchanged = 0;
    std::string serial;
    OnController(*context.worker, "restore", [&](kvx7::Controller& controller) {
        serial = controller.serial();
        const std::vector<Difference> differences = Differences(controller, saved);
        unchanged = saved.size() - differences.size();
        unsigned silentInARow = 0;
        for (const Difference& difference : differences) {
            const Saved& each = *difference.saved;
            try {
                controller.write(*each.entry, each.target, each.value);
                // The row is built from the value read before the write, so its "controller" field
                // shows what was replaced, not what is held now.
                written.push_back(DifferenceJson(difference));
                silentInARow = 0;
            } catch (const kvx7::Error& error) {
                // The controller's refusal of one value is reported and the rest go on; a
                // controller that stopped answering ends the restore.
                if (!error.controllerError() && ++silentInARow >= 3) {
                    throw;
                }
                Json row = DifferenceJson(difference);
                row["error"] = error.what();
                failed.push_back(row);
            }
        }
    });
    const bool complete = failed.empty();
    // One failed row is enough for 502, yet the body still lists what was written, because those
    // values stay in the controller.
    return JsonResponse(complete ? 200 : 502, {{"complete", complete},
                                                    {"written", written},
                                                    {"failed", failed},
                                                    {"unchanged", unchanged},
                                                    {"serial", serial},
                                                    {"file-serial", FileSerial(context.body)}});
}

}  // namespace kvx7web::api
