/*
 * Turns failures into JSON answers with one set of fields, whatever their source. A Problem is the
 * common form: Refused builds one for a request turned down here, FromError one for an exception
 * of the API, and ProblemResponse writes either out. Refuse throws its Problem inside a Failure,
 * which leaves the handler at once. The functions outside the api namespace return a finished
 * Response instead.
 */
#include "http_errors.h"

namespace kvx7web {
namespace api {

namespace {

Json NullIfEmpty(const std::string& text) { return text.empty() ? Json() : Json(text); }

// The order decides: a parameter error is picked out by name first, then an error reply of the
// controller gives 502 before the later tests are tried. What is left is 503 if MeansGone holds,
// else 502.
int StatusOf(const kvx7::Error& error) {
    if (error.name() == "KVX7_ERR_PARAMETER") {
        return 400;  // refused by the API before anything was sent
    }
    if (error.controllerError()) {
        return 502;  // the controller answered with an error reply
    }
    if (error.name() == "KVX7_ERR_COMMUNICATION") {
        return 504;  // no reply, or a broken one
    }
    return MeansGone(error) ? 503 : 502;
}

}  // namespace

Response JsonResponse(int status, const Json& body) {
    Response response;
    response.status = status;
    response.body = Dump(body);
    return response;
}

Response ProblemResponse(const Problem& problem) {
    const std::string meaning(kvx7::ControllerCodeMeaning(problem.controllerCode));
    // These fields are present in every answer, null where there is nothing to say, so a client
    // need not test for keys. Operation "memory copy" and message "X" give the error "memory copy:
    // X".
    Json body = {
        {"error", problem.operation.empty() ? problem.message : problem.operation + ": " + problem.message},
        {"operation", NullIfEmpty(problem.operation)},
        {"export", NullIfEmpty(problem.exportName)},
        {"result", NullIfEmpty(problem.resultName)},
        {"result-number", problem.result ? Json(*problem.result) : Json()},
        {"controller-code", problem.controllerCode != 0 ? Json(problem.controllerCode) : Json()},
        {"meaning", NullIfEmpty(meaning)},
        {"detail", NullIfEmpty(problem.detail)},
        {"hint", NullIfEmpty(problem.hint)},
    };
    // Runs last, so a key in extra replaces a field of the same name; WriteRow adds "range", "min"
    // and "max" this way.
    for (const auto& [key, value] : problem.extra.items()) {
        body[key] = value;
    }
    return JsonResponse(problem.status, body);
}

Problem Refused(int status, std::string operation, std::string detail) {
    Problem problem;
    problem.status = status;
    problem.operation = std::move(operation);
    // Must come before detail is moved from below, or the message would lose its reason.
    problem.message = "KVX7_ERR_PARAMETER (5), " + detail;
    problem.result = KVX7_ERR_PARAMETER;
    problem.resultName = "KVX7_ERR_PARAMETER";
    problem.detail = std::move(detail);
    return problem;
}

[[noreturn]] void Refuse(int status, const std::string& operation, const std::string& detail) {
    throw Failure{Refused(status, operation, detail)};
}

Problem FromError(const std::string& operation, const kvx7::Error& error) {
    Problem problem;
    problem.status = StatusOf(error);
    problem.operation = operation;
    problem.exportName = error.operation();
    problem.result = error.result();
    problem.resultName = error.name();
    problem.controllerCode = error.controllerCode();
    problem.detail = error.detail();
    problem.message = error.name() + " (" + std::to_string(error.result()) + ")";
    // Zero stands for no controller code, here as in ProblemResponse.
    if (error.controllerCode() != 0) {
        problem.message += ", controller code " + kvx7::ControllerCodeText(error.controllerCode());
    }
    if (!error.detail().empty()) {
        problem.message += ", " + error.detail();
    }
    if (error.name() == "KVX7_ERR_COMMUNICATION") {
        problem.hint = "the controller did not answer, or its reply was broken; check the cable and power";
    } else if (MeansGone(error)) {
        problem.hint = "the controller is gone; it is opened again when it is back";
    }
    return problem;
}

std::string TooLargeText() { return "the body is larger than " + std::to_string(kMaxBodyBytes) + " bytes"; }

}  // namespace api

Response RefusalResponse(int status, const std::string& operation, const std::string& detail) {
    return api::ProblemResponse(api::Refused(status, operation, detail));
}

// No result is set, so the result fields are null. The wait is given twice: 5 becomes "try again
// in 5 s" and the header Retry-After: 5.
Response BusyResponse(const std::string& operation, const std::string& detail, int retryAfterSeconds) {
    api::Problem problem;
    problem.status = 503;
    problem.operation = operation;
    problem.message = detail;
    problem.detail = detail;
    problem.hint = "try again in " + std::to_string(retryAfterSeconds) + " s";
    Response response = api::ProblemResponse(problem);
    response.headers.emplace_back("Retry-After", std::to_string(retryAfterSeconds));
    return response;
}

// The error handler in main calls this only while the reply has no body, so errors the service has
// already described keep their own text.
Response ServerRefusal(int status, const std::string& method, const std::string& path) {
    const std::string operation = method.empty() ? "request" : method + " " + ShortText(path);
    switch (status) {
    case 413:
        return RefusalResponse(413, operation, api::TooLargeText());
    case 414:
        return RefusalResponse(414, operation, "the address is too long");
    case 400:
        return RefusalResponse(400, operation, "the request could not be read: a malformed request line or header, or a header too long");
    case 404:  // the server carries every path of the methods it serves
        return RefusalResponse(405, operation, "method " + method + " is not served");
    default:
        return RefusalResponse(status, operation, "refused by the HTTP server");
    }
}

}  // namespace kvx7web
