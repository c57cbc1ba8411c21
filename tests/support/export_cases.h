// One row per exported setting or state: its argument shape, the command codes and UnitCode
// it must send, the type and limits of its value, and a caller that hides its signature.
#ifndef KVX7_TESTS_EXPORT_CASES_H
#define KVX7_TESTS_EXPORT_CASES_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "KVX7_DLL64.h"

namespace kvx7::test {

enum class Shape { SelectorAndDirection, SelectorRead, UncheckedSelectorRead, Direction, Action };
enum class Kind { Integer, Decimal, Count };

using Caller = uint32_t (*)(FT_HANDLE, uint32_t selector, uint32_t dwRW, void* lpData, unsigned char bBcc);

struct ExportCase {
    const char* name;
    Shape shape;
    Kind kind;
    char unitBase;          // UnitCode for selector 0 (or the fixed one)
    const char* readCode;   // null: cannot be read
    const char* writeCode;  // null: cannot be written
    double minimum;
    double maximum;
    Caller call;
    const char* operation = nullptr;        // the name its messages carry, when not its own
    const char* selectorMessage = nullptr;  // its message for a selector above 1, when not the usual
};

template <auto F>
uint32_t CallSelectorAndDirection(FT_HANDLE h, uint32_t selector, uint32_t rw, void* data, unsigned char bcc) {
    using Function = decltype(F);
    return [&]<typename V>(KVX7_DWORD (*)(FT_HANDLE, KVX7_DWORD, KVX7_DWORD, V*, unsigned char)) {
        return F(h, selector, rw, static_cast<V*>(data), bcc);
    }(Function{});
}
template <auto F>
uint32_t CallSelectorRead(FT_HANDLE h, uint32_t selector, uint32_t, void* data, unsigned char bcc) {
    using Function = decltype(F);
    return [&]<typename V>(KVX7_DWORD (*)(FT_HANDLE, KVX7_DWORD, V*, unsigned char)) {
        return F(h, selector, static_cast<V*>(data), bcc);
    }(Function{});
}
template <auto F>
uint32_t CallDirection(FT_HANDLE h, uint32_t, uint32_t rw, void* data, unsigned char bcc) {
    using Function = decltype(F);
    return [&]<typename V>(KVX7_DWORD (*)(FT_HANDLE, KVX7_DWORD, V*, unsigned char)) {
        return F(h, rw, static_cast<V*>(data), bcc);
    }(Function{});
}
template <auto F>
uint32_t CallAction(FT_HANDLE h, uint32_t, uint32_t, void* data, unsigned char bcc) {
    return F(h, static_cast<KVX7_DWORD*>(data), bcc);
}

// The data field of a value in the export's text form.
inline std::string ValueText(Kind kind, double value) {
    char text[32];
    switch (kind) {
    case Kind::Integer:
        std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
        break;
    case Kind::Count:
        std::snprintf(text, sizeof text, "+%010u", static_cast<unsigned>(value));
        break;
    case Kind::Decimal:
        std::snprintf(text, sizeof text, "%+011.6f", value);
        break;
    }
    return text;
}

}  // namespace kvx7::test

#endif  // KVX7_TESTS_EXPORT_CASES_H
