/*
 * Reports the active memory and runs the memory actions: MemoryAction takes the action from the
 * path and its numbers from the body, runs it on the controller's worker, then asks for the active
 * memory.
 */
#include "handlers.h"

#include "http_errors.h"
#include "request_values.h"

namespace kvx7web::api {

Response GetMemory(Context& context) {
    const uint32_t active = OnController(*context.worker, "memory", [](kvx7::Controller& controller) { return controller.activeMemory(); });
    return JsonResponse(200, {{"active", active}});
}

Response MemoryAction(Context& context) {
    // Without a tail, what stays empty, matches no branch and ends in the 404.
    const std::string what = PathTail(context).empty() ? "" : context.segments.back();
    const std::string operation = "memory " + what;
    if (what == "change") {
        const uint32_t memory = BodyNumber(context.body, "memory", 0, 15, operation);
        // The capture by reference holds because OnController returns only with the task's
        // outcome.
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.changeMemory(memory); });
    } else if (what == "copy") {
        const uint32_t from = BodyNumber(context.body, "from", 0, 15, operation);
        const uint32_t to = BodyNumber(context.body, "to", 0, 15, operation);
        const uint32_t part = BodyNumber(context.body, "what", 0, 2, operation);
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.copyMemory(from, to, part); });
    } else if (what == "save") {
        const uint32_t part = BodyNumber(context.body, "what", 0, 2, operation);
        OnController(*context.worker, operation, [&](kvx7::Controller& controller) { controller.saveMemory(part); });
    } else {
        Refuse(404, operation, "the memory actions are change, copy and save");
    }
    // A second run on the worker, reached only if the action did not throw: the reply shows what
    // the controller reports, not the number requested.
    const uint32_t active = OnController(*context.worker, operation, [](kvx7::Controller& controller) { return controller.activeMemory(); });
    return JsonResponse(200, {{"active", active}});
}

}  // namespace kvx7web::api
