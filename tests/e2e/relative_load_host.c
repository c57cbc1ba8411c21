/* A host program that loads the library at run time by the name given as its first
 * argument, changes its working directory to the second, and then asks for the library's
 * version. The version request must still find the library's own file, however the loader
 * was given its name: it reports 2.30.2.2 (0x0002001E, 0x00020002) both before and after. */
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include "KVX7_DLL64.h"

static int ReportsOwnVersion(PFN_KVX7_Maintenance maintenance, const char *when) {
    MaintenanceRequest request = {MAINT_GET_VERSION, 1, 2};
    const KVX7_DWORD result = maintenance(KVX7_MAINTENANCE_ACCESS_CODE, NULL, NULL, NULL, &request);
    if (result != KVX7_OK || request.dwParam1 != 0x0002001Eu || request.dwParam2 != 0x00020002u) {
        fprintf(stderr, "%s: result %u, version words 0x%08X 0x%08X\n", when, (unsigned)result, (unsigned)request.dwParam1,
                (unsigned)request.dwParam2);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s LIBRARY DIRECTORY\n", argv[0]);
        return 2;
    }
    void *library = dlopen(argv[1], RTLD_NOW);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 1;
    }
    PFN_KVX7_Maintenance maintenance = (PFN_KVX7_Maintenance)dlsym(library, "KVX7_Maintenance");
    if (maintenance == NULL) {
        fprintf(stderr, "KVX7_Maintenance not found in %s\n", argv[1]);
        return 1;
    }
    if (!ReportsOwnVersion(maintenance, "before the change of directory")) {
        return 1;
    }
    if (chdir(argv[2]) != 0) {
        perror(argv[2]);
        return 1;
    }
    if (!ReportsOwnVersion(maintenance, "after the change of directory")) {
        return 1;
    }
    printf("%s reports 2.30.2.2 from %s\n", argv[1], argv[2]);
    return dlclose(library) == 0 ? 0 : 1;
}
