// The eleven D2XX functions over the devices the driver lists. A handle is an open device;
// handles are checked against the table of open ones, so a stale or made-up handle gives
// FT_INVALID_HANDLE rather than a crash. Calls on different handles run in parallel; calls
// on one handle take turns.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "device_list.h"
#include "frame_trace.h"
#include "d2xx.h"
#include "open_failure.h"
#include "port.h"

namespace ftd2xx {
namespace {

// Owned through shared_ptr: the handle table holds one reference and each running call another. A
// device removed by FT_Close therefore lives on until the last call using it lets go, and its port
// is destroyed with it.
struct OpenDevice {
    std::string serial;
    std::unique_ptr<Port> port;
    std::mutex turn;  // one call at a time on a handle
};

// The lock covers the map alone. Port operations run outside it, under the device's own turn.
struct HandleTable {
    std::mutex lock;
    std::map<FT_HANDLE, std::shared_ptr<OpenDevice>> open;
};

// A function-local static is built on first use, and C++ makes that construction safe when several
// threads arrive at once.
HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// Copies the shared_ptr while the table is locked, so the device stays alive for the caller even
// if another thread closes the handle right afterwards. The handle is only compared as a map key
// and not dereferenced, which is why any value may be passed in.
std::shared_ptr<OpenDevice> Find(FT_HANDLE handle) {
    HandleTable& table = Handles();
    std::lock_guard guard(table.lock);
    const auto found = table.open.find(handle);
    return found == table.open.end() ? nullptr : found->second;
}

// Opens a listed device for one owner at a time.
FT_STATUS OpenDeviceEntry(const DeviceEntry& entry, FT_HANDLE* pHandle) {
    // Refused before anything is opened: with nowhere to store the handle, the caller could not
    // close the device again.
    if (pHandle == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    HandleTable& table = Handles();
    // Held from the search through the insertion, so two threads opening the same serial cannot
    // both find it free. Lookups on other handles wait while entry.Open runs.
    std::lock_guard guard(table.lock);
    for (const auto& [handle, device] : table.open) {
        if (device->serial == entry.serial) {
            SetOpenFailure(entry.serial + ": already open in this process; close it first");
            return FT_DEVICE_NOT_OPENED;
        }
    }
    auto device = std::make_shared<OpenDevice>();
    device->serial = entry.serial;
    FT_STATUS status = FT_OK;
    device->port = entry.Open(status);
    if (!device->port) {
        return status;
    }
    // The handle is the device's own address, which is unique among open devices because the table
    // keeps each one alive. It must be taken before the move below empties the pointer.
    const auto handle = static_cast<FT_HANDLE>(device.get());
    table.open.emplace(handle, std::move(device));
    *pHandle = handle;
    return FT_OK;
}

// Runs one port operation on a handle's device, or reports the handle as invalid.
template <typename Operation>
FT_STATUS OnPort(FT_HANDLE handle, Operation operation) {
    const std::shared_ptr<OpenDevice> device = Find(handle);
    if (!device) {
        return FT_INVALID_HANDLE;
    }
    // The table lock is already released here, so a call that waits long on one handle does not
    // hold up calls on the others.
    std::lock_guard turn(device->turn);
    return operation(*device->port);
}

}  // namespace
}  // namespace ftd2xx

using ftd2xx::Port;

extern "C" {

FTD2XX_API FT_STATUS FT_ListDevices(void* pArg1, void* pArg2, uint32_t Flags) {
    const auto devices = ftd2xx::ListedDevices();
    if (Flags == FT_LIST_NUMBER_ONLY) {
        if (pArg1 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        const auto count = static_cast<uint32_t>(devices.size());
        // Copied bytewise because pArg1 is untyped and need not be aligned for a uint32_t.
        std::memcpy(pArg1, &count, sizeof count);
        return FT_OK;
    }
    if (Flags == (FT_LIST_BY_INDEX | FT_OPEN_BY_SERIAL_NUMBER)) {
        // In this mode pArg1 carries the index as its pointer value instead of pointing to it: the
        // value 1 asks for the second device.
        const auto index = static_cast<std::size_t>(reinterpret_cast<uintptr_t>(pArg1));
        if (pArg2 == nullptr) {
            return FT_INVALID_PARAMETER;
        }
        if (index >= devices.size()) {
            return FT_DEVICE_NOT_FOUND;
        }
        // The extra byte is the terminating NUL. Listed serials are at most 15 characters, so
        // pArg2 needs room for up to 16 bytes.
        std::memcpy(pArg2, devices[index].serial.c_str(), devices[index].serial.size() + 1);
        return FT_OK;
    }
    return FT_INVALID_PARAMETER;
}

FTD2XX_API FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle) {
    ftd2xx::ClearOpenFailure();
    const auto devices = ftd2xx::ListedDevices();
    // With two devices listed, 0 and 1 pass, while -1 and 2 give FT_DEVICE_NOT_FOUND. The number
    // is a position in the list as built by this call.
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= devices.size()) {
        ftd2xx::SetOpenFailure("no device " + std::to_string(deviceNumber) + " in the list of " + std::to_string(devices.size()));
        return FT_DEVICE_NOT_FOUND;
    }
    return ftd2xx::OpenDeviceEntry(devices[static_cast<std::size_t>(deviceNumber)], pHandle);
}

FTD2XX_API FT_STATUS FT_OpenEx(void* pArg1, uint32_t Flags, FT_HANDLE* pHandle) {
    ftd2xx::ClearOpenFailure();
    if (Flags != FT_OPEN_BY_SERIAL_NUMBER || pArg1 == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    // strnlen bounds the read at FT_SERIAL_NUMBER_SIZE bytes, so a buffer filled without a
    // terminating NUL is not read past that size.
    const std::string serial(static_cast<const char*>(pArg1), strnlen(static_cast<const char*>(pArg1), FT_SERIAL_NUMBER_SIZE));
    for (const ftd2xx::DeviceEntry& entry : ftd2xx::ListedDevices()) {
        if (entry.serial == serial) {
            return ftd2xx::OpenDeviceEntry(entry, pHandle);
        }
    }
    ftd2xx::SetOpenFailure("no device with serial number '" + serial + "' is listed (see FTD2XX_VIRTUAL, FTD2XX_PORTS)");
    return FT_DEVICE_NOT_FOUND;
}

FTD2XX_API FT_STATUS FT_Close(FT_HANDLE ftHandle) {
    // Declared before the turn guard below, so it is destroyed after it: the mutex is unlocked
    // before the device that contains it can go.
    std::shared_ptr<ftd2xx::OpenDevice> device;
    {
        ftd2xx::HandleTable& table = ftd2xx::Handles();
        std::lock_guard guard(table.lock);
        const auto found = table.open.find(ftHandle);
        if (found == table.open.end()) {
            return FT_INVALID_HANDLE;
        }
        // Moving the pointer out first means that erasing the entry does not destroy the device,
        // so the port is not shut down while the table is locked.
        device = std::move(found->second);
        table.open.erase(found);
    }
    std::lock_guard turn(device->turn);  // a call still running on it finishes first
    return FT_OK;
}

FTD2XX_API FT_STATUS FT_SetTimeouts(FT_HANDLE ftHandle, uint32_t ReadTimeout, uint32_t WriteTimeout) {
    return ftd2xx::OnPort(ftHandle, [&](Port& port) { return port.SetTimeouts(ReadTimeout, WriteTimeout); });
}

FTD2XX_API FT_STATUS FT_SetBaudRate(FT_HANDLE ftHandle, uint32_t BaudRate) {
    return ftd2xx::OnPort(ftHandle, [&](Port& port) { return port.SetBaudRate(BaudRate); });
}

FTD2XX_API FT_STATUS FT_SetDataCharacteristics(FT_HANDLE ftHandle, unsigned char WordLength, unsigned char StopBits,
                                               unsigned char Parity) {
    return ftd2xx::OnPort(ftHandle, [&](Port& port) { return port.SetDataCharacteristics(WordLength, StopBits, Parity); });
}

FTD2XX_API FT_STATUS FT_Purge(FT_HANDLE ftHandle, uint32_t Mask) {
    return ftd2xx::OnPort(ftHandle, [&](Port& port) { return port.Purge(Mask); });
}

FTD2XX_API FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, uint32_t* lpdwAmountInRxQueue, uint32_t* lpdwAmountInTxQueue,
                                  uint32_t* lpdwEventStatus) {
    // Tested up front because the lambda dereferences all three. A null pointer is thus reported
    // as FT_INVALID_PARAMETER even when the handle is invalid too.
    if (lpdwAmountInRxQueue == nullptr || lpdwAmountInTxQueue == nullptr || lpdwEventStatus == nullptr) {
        return FT_INVALID_PARAMETER;
    }
    return ftd2xx::OnPort(ftHandle,
                          [&](Port& port) { return port.GetStatus(*lpdwAmountInRxQueue, *lpdwAmountInTxQueue, *lpdwEventStatus); });
}

FTD2XX_API FT_STATUS FT_Write(FT_HANDLE ftHandle, void* lpBuffer, uint32_t dwBytesToWrite, uint32_t* lpdwBytesWritten) {
    // A null buffer is accepted only for a write of zero bytes.
    if (lpdwBytesWritten == nullptr || (lpBuffer == nullptr && dwBytesToWrite != 0)) {
        return FT_INVALID_PARAMETER;
    }
    return ftd2xx::OnPort(ftHandle, [&](Port& port) {
        return port.Write(static_cast<const char*>(lpBuffer), dwBytesToWrite, *lpdwBytesWritten);
    });
}

FTD2XX_API FT_STATUS FT_Read(FT_HANDLE ftHandle, void* lpBuffer, uint32_t dwBytesToRead, uint32_t* lpdwBytesReturned) {
    if (lpdwBytesReturned == nullptr || (lpBuffer == nullptr && dwBytesToRead != 0)) {
        return FT_INVALID_PARAMETER;
    }
    // The port fills in the count through the reference. With an invalid handle the lambda does
    // not run, and the caller's count keeps its old value.
    return ftd2xx::OnPort(ftHandle,
                          [&](Port& port) { return port.Read(static_cast<char*>(lpBuffer), dwBytesToRead, *lpdwBytesReturned); });
}

}  // extern "C"
