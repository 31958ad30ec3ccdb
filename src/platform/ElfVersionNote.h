// The version note that our ELF binaries carry, in place of a version resource: an ELF note of
// owner "Ostra", type 1, whose descriptor is the four 16-bit version numbers, most significant
// first. GetFileVersionText reads it back.
#pragma once

#include <cstdint>

namespace ostra::elfnote {

inline constexpr char kOwner[] = "Ostra";
inline constexpr uint32_t kType = 1;
inline constexpr const char *kSectionName = ".note.ostra.version";

struct alignas(4) TVersionNote {
    uint32_t NameSize;        // 6: "Ostra" and its NUL
    uint32_t DescriptorSize;  // 8
    uint32_t Type;            // kType
    char Name[8];             // "Ostra", padded to 4 bytes
    uint16_t Version[4];      // major, minor, release, build
};
static_assert(sizeof(TVersionNote) == 28);

// "1.2.3.4" at compile time; missing or malformed parts are 0.
constexpr TVersionNote MakeVersionNote(const char *text)
{
    TVersionNote note{6, 8, kType, {'O', 's', 't', 'r', 'a', 0, 0, 0}, {0, 0, 0, 0}};
    int part = 0;
    uint32_t value = 0;
    for (const char *p = text;; ++p) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10 + uint32_t(*p - '0');
            if (value > 0xFFFF) value = 0xFFFF;
        } else {
            if (part < 4) note.Version[part] = uint16_t(value);
            ++part;
            value = 0;
            if (*p != '.') break;
        }
    }
    return note;
}

} // namespace ostra::elfnote

// Places the note in the binary that links the object. Use once per binary, at file scope.
#define OSTRA_DEFINE_VERSION_NOTE(symbol, text)                                                    \
    extern "C" __attribute__((section(".note.ostra.version"), used, aligned(4)))                  \
    const ::ostra::elfnote::TVersionNote symbol = ::ostra::elfnote::MakeVersionNote(text)
