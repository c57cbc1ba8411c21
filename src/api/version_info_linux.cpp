// Version information of libKVX7_DLL64.so: dladdr names the file that holds this code, and
// the version note the build stamped into it is read back from the file's section table.
//
// dladdr gives the name the loader was given, which is relative when the host loaded the
// library through a relative path (dlopen("./libKVX7_DLL64.so"), a relative LD_LIBRARY_PATH
// entry). Such a name stops naming the file once the host changes its working directory,
// so the name is made absolute once, while the library is being loaded and the working
// directory is still the one the loader resolved it against.
#if !defined(_WIN32)
#include <dlfcn.h>
#include <elf.h>
#include <limits.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "api/version_info.h"
#include "api/version_note.h"

namespace kvx7 {
namespace {

bool ReadAt(std::ifstream& file, uint64_t offset, void* out, std::size_t size) {
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(static_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<std::size_t>(file.gcount()) == size;
}

// Offset and size of the version note section, if the file is a 64-bit ELF file with one.
bool FindVersionNote(const char* fileName, uint64_t& offset, uint64_t& size) {
    std::ifstream file(fileName, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file || !ReadAt(file, 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(file, header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) {
        return false;
    }
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_size > (1u << 20)) {
        return false;
    }
    std::string nameTable(names.sh_size, '\0');
    if (!ReadAt(file, names.sh_offset, nameTable.data(), nameTable.size())) {
        return false;
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name < nameTable.size() && std::strcmp(nameTable.c_str() + section.sh_name, kVersionNoteSection) == 0 &&
            section.sh_type != SHT_NOBITS) {
            offset = section.sh_offset;
            size = section.sh_size;
            return size <= (1u << 16);
        }
    }
    return false;
}

// The library file's absolute name, set once at load; empty when it could not be resolved.
char libraryPath[PATH_MAX];

__attribute__((constructor)) void ResolveLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ResolveLibraryPath), &info) == 0 || info.dli_fname == nullptr ||
        realpath(info.dli_fname, libraryPath) == nullptr) {
        libraryPath[0] = '\0';
    }
}

}  // namespace

bool LibraryFileName(char* name, uint32_t size) {
    std::strncpy(name, libraryPath, size);
    name[size - 1] = '\0';
    return name[0] != '\0';
}

uint32_t VersionInfoSize(const char* fileName) {
    uint64_t offset = 0;
    uint64_t size = 0;
    return FindVersionNote(fileName, offset, size) ? static_cast<uint32_t>(size) : 0;
}

bool ReadVersionInfo(const char* fileName, uint32_t size, void* block) {
    uint64_t offset = 0;
    uint64_t noteSize = 0;
    if (!FindVersionNote(fileName, offset, noteSize) || noteSize < size) {
        return false;
    }
    std::ifstream file(fileName, std::ios::binary);
    return file && ReadAt(file, offset, block, size);
}

const FixedFileInfo* QueryFixedFileInfo(const void* block, uint32_t size) {
    if (size < sizeof(VersionNote)) {
        return nullptr;
    }
    const auto* note = static_cast<const VersionNote*>(block);
    if (note->type != kVersionNoteType || note->descriptorSize < sizeof(FixedFileInfo) ||
        std::memcmp(note->name, kVersionNoteName, sizeof note->name) != 0 ||
        note->descriptor.dwSignature != kFixedFileInfoSignature) {
        return nullptr;
    }
    return &note->descriptor;
}

}  // namespace kvx7
#endif
