// The other half of the host's SendMessage: this file knows nothing of the API.
#include <string>

#include "host_program.h"

int SendMessage(const std::string& text);

int MessagesPart() {
    int failures = 0;
    HOST_CHECK(SendMessage("OUT1 high") == 9);
    return failures;
}
