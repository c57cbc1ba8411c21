// The controller model's request parser (Controller::Answer): whatever bytes come in, the
// answer is a normal reply to the request's code or an error reply, framed as documented.
//
// Input: requests, each ended by a CR (a CR is added to the last), at most kRequests of
// them. One controller answers every input in turn, as a controller that keeps running
// does (a new one costs more than thousands of answers); its clock moves 1 ms between
// requests.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "controller_model.h"

namespace {

constexpr std::size_t kRequests = 8;
constexpr uint64_t kStepMicroseconds = 1000;

[[noreturn]] void Violated(const char* what, std::string_view request, std::string_view reply) {
    std::fprintf(stderr, "invariant violated: %s\nrequest %zu bytes, reply %zu bytes\n", what, request.size(), reply.size());
    std::abort();
}

bool UpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

std::string Bcc(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) {
        sum ^= static_cast<unsigned char>(c);
    }
    static const char hex[] = "0123456789ABCDEF";
    return {hex[(sum >> 4) & 15], hex[sum & 15]};
}

void CheckAnswer(std::string_view request, std::string_view reply) {
    if (reply.size() < 9 || reply.back() != '\r') {
        Violated("an answer shorter than a frame or not ended by CR", request, reply);
    }
    const std::string_view head = reply.substr(0, 4);
    if (head == "%EE!") {
        if (reply.size() != 9 || !UpperHex(reply[4]) || !UpperHex(reply[5])) {
            Violated("an error reply not of two upper-case hex digits, check and CR", request, reply);
        }
    } else if (head == "%EE$") {
        if (request.size() < 8 || reply.substr(4, 3) != request.substr(4, 3)) {
            Violated("a normal reply to a request that names no code, or to another code", request, reply);
        }
    } else {
        Violated("an answer that is neither a normal nor an error reply", request, reply);
    }
    if (request.size() >= 3) {
        const std::string_view check = reply.substr(reply.size() - 3, 2);
        const bool bcc = request.substr(request.size() - 3, 2) != "**";
        if (bcc ? check != Bcc(reply.substr(0, reply.size() - 3)) : check != "**") {
            Violated("the answer's check field does not follow the request's", request, reply);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static kvx7::model::ManualClock clock;
    static kvx7::model::Controller controller({}, clock);
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (std::size_t n = 0; n < kRequests && start <= input.size(); ++n) {
        const std::size_t cr = input.find('\r', start);
        const std::size_t end = cr == std::string_view::npos ? input.size() : cr;
        std::string request(input.substr(start, end - start));
        request += '\r';
        CheckAnswer(request, controller.Answer(request));
        clock.Advance(kStepMicroseconds);
        start = end + 1;
    }
    return 0;
}
