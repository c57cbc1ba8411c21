// The answers of kvx7-web's API that say what went wrong. Every error carries kvx7ctl's fields
// (what was being done, the export, the result by name and number, the controller's code and
// what it means, why, what helps); a handler throws Failure, Service::handle answers it.
#ifndef KVX7_WEB_HTTP_ERRORS_H
#define KVX7_WEB_HTTP_ERRORS_H

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "json_forms.h"
#include "service.h"

namespace kvx7web::api {

Response JsonResponse(int status, const Json& body);

// An error with kvx7ctl's fields: what was being done, the export, the result by name and
// number, the controller's code and what it means, why, and what helps.
struct Problem {
    int status = 400;
    std::string operation;
    std::string message;
    std::string exportName;
    std::optional<uint32_t> result;
    std::string resultName;
    int32_t controllerCode = 0;
    std::string detail;
    std::string hint;
    Json extra = Json::object();
};

Response ProblemResponse(const Problem& problem);

// A request refused by the service itself, before anything was sent: the same fields, with
// the library's parameter result as the C++ API's own refusals carry it.
Problem Refused(int status, std::string operation, std::string detail);

// Thrown by the handlers; handle() turns it into the response.
struct Failure {
    Problem problem;
};
[[noreturn]] void Refuse(int status, const std::string& operation, const std::string& detail);

// A failure of the C++ API as the operation's problem, with the status that tells it apart.
Problem FromError(const std::string& operation, const kvx7::Error& error);

// Runs task on the controller's worker; a failure of the API is thrown as the operation's.
// The streams name what holds the line meanwhile: busy, else the operation.
template <typename Task>
auto OnController(ControllerWorker& worker, const std::string& operation, Task&& task, const std::string& busy = {}) {
    try {
        return worker.call(std::forward<Task>(task), busy.empty() ? operation : busy);
    } catch (const kvx7::Error& error) {
        throw Failure{FromError(operation, error)};
    }
}

std::string TooLargeText();

}  // namespace kvx7web::api

#endif  // KVX7_WEB_HTTP_ERRORS_H
