/*
 * Plays the ftd2xx driver from a script that a test writes beforehand. The FakeD2xx_ functions
 * fill and inspect one process-wide device, and the FT_ functions act on the same device under its
 * lock. A driver call is first recorded, then returns its scripted failure if it has one, and only
 * otherwise takes effect. Replies move from the script to the receive queue when FT_Write is
 * called, and FT_Read takes them from there. The state outlives a test, so a test that needs a
 * clean device calls FakeD2xx_Reset first.
 */
#include "fake_d2xx.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// One planned failure. It stays in the list after use, but the count of calls only grows, so it
// cannot match a second time before a reset.
struct Failure {
    std::string function;
    uint32_t nth;
    FT_STATUS status;
};

// One driver call as it was made. The vector of calls moves its elements when it grows, and a
// short std::string may hold its characters inside the object, so moving the string itself could
// change their address. The pointer keeps the string in place. It is null for calls without bytes.
struct Recorded {
    std::string function;
    uint64_t args[4];
    std::unique_ptr<std::string> data;  // stable address for FakeD2xxCall::data
};

// The state behind all functions here. script and lateInScript have one entry each per planned
// reply and must be pushed and popped together. The methods do not take the lock: their callers
// hold it already, and a std::mutex cannot be locked twice by one thread.
struct FakeDevice {
    std::mutex lock;
    std::vector<std::string> serials{"FAKE0001"};
    std::deque<std::optional<std::string>> script;  // nullopt: silence
    std::deque<bool> lateInScript;                  // per script entry: answered only with the next reply
    std::string late;                               // late replies still on their way
    std::string received;                           // readable now
    // Bytes of received before this offset have been read. It must not exceed the size of
    // received, or Readable would wrap around to a huge number.
    std::size_t readOffset = 0;
    std::vector<Failure> failures;
    std::vector<std::pair<uint32_t, uint32_t>> shortWrites;
    std::vector<Recorded> calls;
    uint32_t eventStatus = 0;

    // Calls per function since the last reset, failed ones included. std::less<> allows a lookup
    // by const char* without building a string.
    std::map<std::string, uint32_t, std::less<>> occurrences;

    uint32_t Occurrence(const char* function) const {
        const auto found = occurrences.find(function);
        return found == occurrences.end() ? 0 : found->second;
    }

    // Records the call and returns the status it was scripted to fail with, if any.
    std::optional<FT_STATUS> Record(const char* function, uint64_t a0, uint64_t a1 = 0, uint64_t a2 = 0, uint64_t a3 = 0,
                                    const char* data = nullptr, std::size_t length = 0) {
        // The bytes are copied now, since the caller may reuse its buffer before the test looks at
        // the call.
        Recorded call{function, {a0, a1, a2, a3}, data ? std::make_unique<std::string>(data, length) : nullptr};
        calls.push_back(std::move(call));
        // Counted before the comparison, so the first call is number 1. A failure planned for the
        // second FT_Write lets the first pass, hits the second, and lets the third pass again, as
        // the failed call counts too.
        const uint32_t nth = ++occurrences[function];
        for (const Failure& failure : failures) {
            if (failure.function == function && failure.nth == nth) {
                return failure.status;
            }
        }
        return std::nullopt;
    }

    std::size_t Readable() const { return received.size() - readOffset; }
};

FakeDevice& Device() {
    // Created at first use, which C++ makes safe between threads, and shared by every caller.
    static FakeDevice device;
    return device;
}

// Points at no object; the functions here only hand it out, record it and compare it.
FT_HANDLE const kHandle = reinterpret_cast<FT_HANDLE>(uintptr_t{0x5EED});

uint64_t Address(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

extern "C" {

FAKE_D2XX_API void FakeD2xx_Reset(void) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // The fields are cleared one by one because the mutex, locked at this point, makes the device
    // impossible to assign as a whole. A new field needs its own line here.
    d.serials = {"FAKE0001"};
    d.script.clear();
    d.lateInScript.clear();
    d.late.clear();
    d.received.clear();
    d.readOffset = 0;
    d.failures.clear();
    d.shortWrites.clear();
    // Frees the recorded bytes, so data pointers from FakeD2xx_GetCall end here.
    d.calls.clear();
    d.occurrences.clear();
    d.eventStatus = 0;
}

FAKE_D2XX_API FT_HANDLE FakeD2xx_Handle(void) { return kHandle; }

FAKE_D2XX_API void FakeD2xx_SetDevices(const char* serials) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    d.serials.clear();
    std::string list = serials;
    std::size_t start = 0;
    while (start < list.size()) {
        // Without a further comma find gives npos, and min turns that into the end of the list.
        // For "A,B" the first round takes "A" and moves start to 2, the second takes "B" and moves
        // start past the end. An empty list does not enter the loop.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        d.serials.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
}

FAKE_D2XX_API void FakeD2xx_AddReply(const char* bytes, uint32_t length) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // Built with a length, so a reply may contain NUL bytes. A reply of length 0 is not silence:
    // it still brings in late bytes that are waiting.
    d.script.emplace_back(std::string(bytes, length));
    d.lateInScript.push_back(false);
}

FAKE_D2XX_API void FakeD2xx_AddLateReply(const char* bytes, uint32_t length) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    d.script.emplace_back(std::string(bytes, length));
    d.lateInScript.push_back(true);
}

FAKE_D2XX_API void FakeD2xx_AddSilence(void) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    d.script.emplace_back(std::nullopt);
    d.lateInScript.push_back(false);
}

FAKE_D2XX_API void FakeD2xx_PushReceived(const char* bytes, uint32_t length) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // Goes behind what is still unread and leaves the script alone.
    d.received.append(bytes, length);
}

FAKE_D2XX_API void FakeD2xx_FailCall(const char* function, uint32_t nth, FT_STATUS status) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // nth counts from the last reset and not from this call. After two writes, the next one is
    // number 3.
    d.failures.push_back({function, nth, status});
}

FAKE_D2XX_API void FakeD2xx_ShortWrite(uint32_t nth, uint32_t written) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    d.shortWrites.emplace_back(nth, written);
}

FAKE_D2XX_API void FakeD2xx_SetEventStatus(uint32_t eventStatus) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    d.eventStatus = eventStatus;
}

FAKE_D2XX_API uint32_t FakeD2xx_CallCount(void) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    return static_cast<uint32_t>(d.calls.size());
}

FAKE_D2XX_API int FakeD2xx_GetCall(uint32_t i, FakeD2xxCall* out) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // out is left untouched when there is no such call.
    if (i >= d.calls.size()) {
        return 0;
    }
    const Recorded& call = d.calls[i];
    // Clearing first leaves data null for calls without bytes, and guarantees the NUL after a
    // name, as strncpy below fills at most all but the last byte.
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->function, call.function.c_str(), sizeof out->function - 1);
    std::copy(std::begin(call.args), std::end(call.args), out->args);
    if (call.data) {
        out->data = call.data->data();
        out->dataLength = static_cast<uint32_t>(call.data->size());
    }
    return 1;
}

FAKE_D2XX_API uint32_t FakeD2xx_ReceiveQueueLength(void) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    return static_cast<uint32_t>(d.Readable());
}

// ---- The driver functions ---------------------------------------------------------------

FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, uint32_t Flags) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_ListDevices", Address(pArg1), Address(pArg2), Flags)) {
        return *failure;
    }
    if (Flags == FT_LIST_NUMBER_ONLY) {
        const auto count = static_cast<uint32_t>(d.serials.size());
        std::memcpy(pArg1, &count, sizeof count);
        return FT_OK;
    }
    if (Flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER)) {
        // In this mode the driver interface passes the index itself in the pointer argument, so it
        // is converted and not dereferenced.
        const auto index = static_cast<std::size_t>(reinterpret_cast<uintptr_t>(pArg1));
        if (index >= d.serials.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        // The caller's buffer must have room for the serial number and its NUL, as no size is
        // passed.
        std::strcpy(static_cast<char*>(pArg2), d.serials[index].c_str());
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    // Through uint32_t first, so that -1 is recorded as 0xFFFFFFFF and not extended to 64 bits.
    if (auto failure = d.Record("FT_Open", static_cast<uint64_t>(static_cast<uint32_t>(deviceNumber)), Address(pHandle))) {
        return *failure;
    }
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= d.serials.size()) {
        return FT_DEVICE_NOT_FOUND;
    }
    *pHandle = kHandle;
    return FT_OK;
}

FT_STATUS FT_OpenEx(void* pArg1, uint32_t Flags, FT_HANDLE* pHandle) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    const char* serial = static_cast<const char*>(pArg1);
    // The text is recorded beside the address, which may mean nothing once the caller has
    // returned.
    if (auto failure = d.Record("FT_OpenEx", Address(pArg1), Flags, Address(pHandle), 0, serial, std::strlen(serial))) {
        return *failure;
    }
    if (Flags != FT_OPEN_BY_SERIAL_NUMBER || std::find(d.serials.begin(), d.serials.end(), serial) == d.serials.end()) {
        return FT_DEVICE_NOT_FOUND;
    }
    *pHandle = kHandle;
    return FT_OK;
}

FT_STATUS FT_Close(FT_HANDLE ftHandle) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_Close", Address(ftHandle))) {
        return *failure;
    }
    // Closing changes nothing in the device, so the same handle is still accepted afterwards.
    return ftHandle == kHandle ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, uint32_t ReadTimeout, uint32_t WriteTimeout) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_SetTimeouts", Address(ftHandle), ReadTimeout, WriteTimeout)) {
        return *failure;
    }
    // The timeouts are recorded but have no effect: FT_Read here does not wait.
    return ftHandle == kHandle ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, uint32_t BaudRate) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_SetBaudRate", Address(ftHandle), BaudRate)) {
        return *failure;
    }
    return ftHandle == kHandle ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, unsigned char WordLength, unsigned char StopBits, unsigned char Parity) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_SetDataCharacteristics", Address(ftHandle), WordLength, StopBits, Parity)) {
        return *failure;
    }
    return ftHandle == kHandle ? FT_OK : FT_INVALID_HANDLE;
}

FT_STATUS FT_Purge(FT_HANDLE ftHandle, uint32_t Mask) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_Purge", Address(ftHandle), Mask)) {
        return *failure;
    }
    if (ftHandle != kHandle) {
        return FT_INVALID_HANDLE;
    }
    if ((Mask & FT_PURGE_RX) != 0) {
        // Text and offset are reset together, or the offset would point beyond the emptied text.
        // The script and the late bytes stay, as they have not arrived yet.
        d.received.clear();
        d.readOffset = 0;
    }
    return FT_OK;
}

// Counts what is readable now, without late bytes. The transmit queue is reported empty because a
// write is finished at once.
FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, uint32_t* lpdwAmountInRxQueue, uint32_t* lpdwAmountInTxQueue, uint32_t* lpdwEventStatus) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_GetStatus", Address(ftHandle), Address(lpdwAmountInRxQueue), Address(lpdwAmountInTxQueue),
                                Address(lpdwEventStatus))) {
        return *failure;
    }
    if (ftHandle != kHandle) {
        return FT_INVALID_HANDLE;
    }
    *lpdwAmountInRxQueue = static_cast<uint32_t>(d.Readable());
    *lpdwAmountInTxQueue = 0;
    *lpdwEventStatus = d.eventStatus;
    return FT_OK;
}

FT_STATUS FT_Write(FT_HANDLE ftHandle, void* lpBuffer, uint32_t dwBytesToWrite, uint32_t* lpdwBytesWritten) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_Write", Address(ftHandle), Address(lpBuffer), dwBytesToWrite, Address(lpdwBytesWritten),
                                static_cast<const char*>(lpBuffer), dwBytesToWrite)) {
        return *failure;
    }
    if (ftHandle != kHandle) {
        return FT_INVALID_HANDLE;
    }
    uint32_t written = dwBytesToWrite;
    // Record has already counted this call, so this is its own number.
    const uint32_t nth = d.Occurrence("FT_Write");
    for (const auto& [which, count] : d.shortWrites) {
        if (which == nth) {
            // Only the reported number changes. The call is recorded with all its bytes, and the
            // next script entry is still used up below.
            written = count;
        }
    }
    *lpdwBytesWritten = written;
    // Reached only by a write that was not made to fail and had the right handle, so a failed
    // write leaves its reply for the next one.
    if (!d.script.empty()) {
        // With a late "A" and then a normal "B" in the script, the first write makes nothing
        // readable and the second makes "AB" readable. A silent entry takes neither branch and is
        // just removed, so late bytes go on waiting.
        if (d.lateInScript.front()) {
            d.late.append(*d.script.front());
        } else if (d.script.front()) {
            d.received.append(d.late);  // a controller answers in order: what was late comes first
            d.late.clear();
            d.received.append(*d.script.front());
        }
        d.script.pop_front();
        d.lateInScript.pop_front();
    }
    return FT_OK;
}

FT_STATUS FT_Read(FT_HANDLE ftHandle, void* lpBuffer, uint32_t dwBytesToRead, uint32_t* lpdwBytesReturned) {
    FakeDevice& d = Device();
    std::lock_guard guard(d.lock);
    if (auto failure = d.Record("FT_Read", Address(ftHandle), Address(lpBuffer), dwBytesToRead, Address(lpdwBytesReturned))) {
        return *failure;
    }
    if (ftHandle != kHandle) {
        return FT_INVALID_HANDLE;
    }
    // Hands out what there is, up to the number asked for, and still reports success. With 5 bytes
    // readable and 15 wanted it copies 5; with none it returns 0 at once, which stands for a
    // timeout.
    const auto count = static_cast<uint32_t>(std::min<std::size_t>(dwBytesToRead, d.Readable()));
    std::memcpy(lpBuffer, d.received.data() + d.readOffset, count);
    d.readOffset += count;
    *lpdwBytesReturned = count;
    return FT_OK;
}

}  // extern "C"
