/*
 * Answers a single reading and opens the event stream of readings, both through the controller's
 * worker; OpenStream only subscribes, and the server later draws the samples from response.stream.
 */
#include "handlers.h"

#include <charconv>
#include <cmath>

#include "http_errors.h"
#include "request_values.h"

namespace kvx7web::api {

Response GetMeasurement(Context& context) {
    const kvx7::Measurement measurement = OnController(*context.worker, "measure", [](kvx7::Controller& controller) { return controller.measure(); });
    return JsonResponse(200, {{"outputs", OutputsJson(measurement)}});
}

Response OpenStream(Context& context) {
    const std::string text = QueryText(context.request, "rate", "10");
    double rate = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rate);
    // from_chars stops at the first character it cannot use, so end exposes the tail of "10x";
    // "nan" parses whole and passes both range comparisons, so isfinite has to catch it.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(rate) || rate < kMinStreamRate || rate > kMaxStreamRate) {
        Refuse(400, "stream", "'rate' must be " + std::to_string(kMinStreamRate).substr(0, 3) + " to " + std::to_string(static_cast<int>(kMaxStreamRate)) +
                                  " updates a second, not '" + ShortText(text) + "'");
    }
    Response response;
    response.contentType = "text/event-stream";
    response.stream = context.worker->subscribe(rate);
    return response;
}

}  // namespace kvx7web::api
