// A Windows host that includes <windows.h> after the API.
#include "kvx7/catalogue.hpp"
#include "kvx7/controller.hpp"

#include <windows.h>

#include <string>

#include "host_program.h"

// Checks that the API's declaration of GetProcAddress and that of <windows.h> reach the same
// export, and that an unlisted serial number throws the driver's reason.
int WindowsAfterPart() {
    int failures = 0;
    // GetModuleHandleA finds only a module already loaded, so the driver library must be in the
    // process by now.
    const HMODULE library = GetModuleHandleA("KVX7_DLL64.dll");
    HOST_CHECK(library != nullptr && GetProcAddress(library, "KVX7_Open") != nullptr);
    HOST_CHECK(kvx7::detail::GetProcAddress(library, "KVX7_Open") == GetProcAddress(library, "KVX7_Open"));
    HOST_CHECK(GetProcAddress(library, "KVX7_NoSuchExport") == nullptr);
    try {
        kvx7::Controller::bySerial("NOSUCH03");
        failures += host::Fail(__FILE__, __LINE__, "opened a controller nobody lists");
    } catch (const kvx7::Error& error) {
        HOST_CHECK(error.detail().find("no device with serial number 'NOSUCH03'") != std::string::npos);
    }
    return failures;
}
