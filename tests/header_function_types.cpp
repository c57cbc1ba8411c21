// Every export has its function-pointer type PFN_<name> in the public header, of exactly the
// export's own type, so that a host which resolves the export at run time (GetProcAddress,
// dlsym) calls it as it is declared. Checked at compile time, on each platform with its own
// KVX7_DWORD; the list of names is the export list, so no export goes without its type.
#include <type_traits>

#include "KVX7_DLL64.h"

#define KVX7_FUNCTION_TYPE(name) \
    static_assert(std::is_same_v<PFN_##name, decltype(&name)>, "PFN_" #name " is not the type of " #name);
#include "function_type_checks.inc"
