// The handlers of kvx7-web's API, one per route (router.cpp holds the table), by subject:
// handlers_settings.cpp (the controllers, the catalogue, settings and actions),
// handlers_measure.cpp (measurements and the stream), handlers_memory.cpp (the setting
// memories), handlers_buffer.cpp (buffering and limit data), handlers_backup.cpp (backup and
// restore).
#ifndef KVX7_WEB_HANDLERS_H
#define KVX7_WEB_HANDLERS_H

#include <memory>
#include <string>
#include <vector>

#include "json_forms.h"
#include "service.h"

namespace kvx7web::api {

struct Context {
    const Request& request;
    const std::vector<std::string>& segments;
    ControllerWorker* worker;  // for routes under /api/v1/controllers/SERIAL
    Json body;                 // the parsed body of a write
};

// The last segment of .../settings/NAME, .../limits/SET, .../memory/ACTION.
inline std::string PathTail(const Context& context) { return context.segments.size() > 5 ? context.segments[5] : ""; }

// Reads every readable row of a family at each of its targets, in one run on the worker; a row
// the controller refuses is shown empty and named in failed.
Json ReadFamily(kvx7::Controller& controller, kvx7::Family family, std::vector<std::string>& failed);

// The library file's version, or "unknown" when it cannot tell.
std::string LibraryVersion();

// GET /api/v1/catalogue.
Response GetCatalogue();
// GET /api/v1/controllers.
Response ListControllers(const std::vector<std::unique_ptr<ControllerWorker>>& workers);

// Under /api/v1/controllers/SERIAL.
Response GetInfo(Context& context);
Response GetSettings(Context& context);
Response GetSetting(Context& context);
// PUT .../settings/NAME (action false) or POST .../actions/NAME (action true).
Response WriteRow(Context& context, bool action);
Response GetMeasurement(Context& context);
Response OpenStream(Context& context);
Response GetMemory(Context& context);
Response MemoryAction(Context& context);
Response ConfigureBuffer(Context& context);
Response BufferStatus(Context& context);
Response BufferStartStop(Context& context);
Response BufferData(Context& context);
Response GetLimits(Context& context);
Response PutLimits(Context& context);
Response GetBackup(Context& context);
Response RestorePreview(Context& context);
Response Restore(Context& context);

}  // namespace kvx7web::api

#endif  // KVX7_WEB_HANDLERS_H
