// The call frame of every exported device operation, and the one-line bindings that tie an
// export's name and argument shape to an engine, a table row and a UnitCode:
//   clear the last result; refuse a selector above 1 with the export's own message
//   (nothing is purged or sent); name the operation; form the UnitCode; run the engine;
//   store and return its result.
#ifndef KVX7_API_EXPORT_FRAME_H
#define KVX7_API_EXPORT_FRAME_H

#include <cstdint>

#include "KVX7_DLL64.h"
#include "engines/command_tables.h"
#include "engines/engines.h"
#include "link/result.h"
#include "link/trace.h"

namespace kvx7 {

// UnitCode bases: a selected export adds its selector ('1' + dwHeadNo, '3' + dwOutNo).
inline constexpr char kHeadUnits = '1';
inline constexpr char kOutputUnits = '3';
inline constexpr char kCommonUnit = '5';
inline constexpr char kSystemUnit = '0';

// The engines an export can be bound to, with the type its lpData points to: the header's
// KVX7_DWORD for the unsigned settings (a host's DWORD on Windows), double for the decimals.
struct IntSetting {
    using Value = KVX7_DWORD;
    static constexpr auto Exec = &ExecIntCommand;
};
struct RealSetting {
    using Value = double;
    static constexpr auto Exec = &ExecRealCommand;
};
struct LongSetting {
    using Value = KVX7_DWORD;
    static constexpr auto Exec = &ExecLongCommand;
};

struct ExportBinding {
    const char* operationName;    // copied into OperationName
    const char* selectorMessage;  // traced for a selector above 1; null: not checked
    int32_t row;
    char unitBase;
};

template <typename Engine>
uint32_t CallEngine(const ExportBinding& binding, FT_HANDLE ftHandle, uint32_t selector, uint32_t dwRW,
                    typename Engine::Value* lpData, unsigned char bBcc) {
    ClearErrorState();
    if (binding.selectorMessage != nullptr && selector > 1) {
        TraceLog("%s", binding.selectorMessage);
        return SetLastResult(KVX7_ERR_PARAMETER);
    }
    SetOperationName(binding.operationName);
    // An unchecked selector goes to the controller as the low byte of the sum.
    const auto unitCode = static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(binding.unitBase) + selector));
    return SetLastResult(Engine::Exec(binding.row, ftHandle, unitCode, dwRW, lpData, bBcc));
}

}  // namespace kvx7

#define KVX7_SELECTOR_MESSAGE(name) #name "(), <ERROR : Invalid Parameter>\n"

// ftHandle, dwHeadNo or dwOutNo, dwRW, lpData, bBcc.
#define KVX7_SELECTOR_RW_EXPORT(name, Engine, row, unitBase)                                                                     \
    extern "C" KVX7_API KVX7_DWORD name(FT_HANDLE ftHandle, KVX7_DWORD dwSelector, KVX7_DWORD dwRW, kvx7::Engine::Value* lpData, \
                                        unsigned char bBcc) {                                                                      \
        return kvx7::CallEngine<kvx7::Engine>({#name, KVX7_SELECTOR_MESSAGE(name), row, unitBase}, ftHandle, dwSelector,         \
                                              dwRW, lpData, bBcc);                                                               \
    }

// ftHandle, dwHeadNo or dwOutNo, lpData, bBcc: always a read. message null: selector unchecked.
#define KVX7_SELECTOR_READ_EXPORT_WITH(name, Engine, row, unitBase, message)                                           \
    extern "C" KVX7_API KVX7_DWORD name(FT_HANDLE ftHandle, KVX7_DWORD dwSelector, kvx7::Engine::Value* lpData,        \
                                        unsigned char bBcc) {                                                            \
        return kvx7::CallEngine<kvx7::Engine>({#name, message, row, unitBase}, ftHandle, dwSelector, 0, lpData, bBcc); \
    }
#define KVX7_SELECTOR_READ_EXPORT(name, Engine, row, unitBase) \
    KVX7_SELECTOR_READ_EXPORT_WITH(name, Engine, row, unitBase, KVX7_SELECTOR_MESSAGE(name))

// ftHandle, dwRW, lpData, bBcc, under the operation name opName.
#define KVX7_DIRECTION_EXPORT_AS(name, opName, Engine, row, unit)                                                               \
    extern "C" KVX7_API KVX7_DWORD name(FT_HANDLE ftHandle, KVX7_DWORD dwRW, kvx7::Engine::Value* lpData, unsigned char bBcc) { \
        return kvx7::CallEngine<kvx7::Engine>({opName, nullptr, row, unit}, ftHandle, 0, dwRW, lpData, bBcc);                   \
    }
#define KVX7_DIRECTION_EXPORT(name, Engine, row, unit) KVX7_DIRECTION_EXPORT_AS(name, #name, Engine, row, unit)

// ftHandle, lpData, bBcc: always a write.
#define KVX7_ACTION_EXPORT(name, Engine, row, unit)                                                            \
    extern "C" KVX7_API KVX7_DWORD name(FT_HANDLE ftHandle, kvx7::Engine::Value* lpData, unsigned char bBcc) { \
        return kvx7::CallEngine<kvx7::Engine>({#name, nullptr, row, unit}, ftHandle, 0, 1, lpData, bBcc);      \
    }

#endif  // KVX7_API_EXPORT_FRAME_H
