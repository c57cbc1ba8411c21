// The version note stamped into an ELF file: a standard note record (name "KVX7") whose
// descriptor is the fixed file information, in a section of its own. The library carries
// one; test hosts carry one of their own to show that the library reports its own.
#ifndef KVX7_API_VERSION_NOTE_H
#define KVX7_API_VERSION_NOTE_H

#include <cstdint>

#include "api/version_info.h"

namespace kvx7 {

inline constexpr char kVersionNoteSection[] = ".note.kvx7.version";
inline constexpr char kVersionNoteName[8] = "KVX7";  // NUL-terminated, padded to 4 bytes
inline constexpr uint32_t kVersionNoteType = 1;

struct VersionNote {
    uint32_t nameSize;
    uint32_t descriptorSize;
    uint32_t type;
    char name[8];
    FixedFileInfo descriptor;
};

constexpr VersionNote MakeVersionNote(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    const uint32_t ms = (uint32_t{a} << 16) | b;
    const uint32_t ls = (uint32_t{c} << 16) | d;
    return {5, sizeof(FixedFileInfo), kVersionNoteType, {'K', 'V', 'X', '7', '\0', '\0', '\0', '\0'},
            {kFixedFileInfoSignature, 0x00010000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0}};
}

}  // namespace kvx7

// Places the note in the file; used once per file.
#define KVX7_STAMP_VERSION_NOTE(a, b, c, d)                                                                     \
    extern "C" __attribute__((section(".note.kvx7.version"), used, aligned(4))) const kvx7::VersionNote kvx7VersionNote = \
        kvx7::MakeVersionNote(a, b, c, d)

#endif  // KVX7_API_VERSION_NOTE_H
