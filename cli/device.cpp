#include "device.h"

#include <cstdio>
#include <cstdlib>

#include "failure.h"

namespace kvx7ctl {
namespace {

// A driver status from a link call (list, open, close): the library passes it on unchanged.
std::string DescribeDriverStatus(uint32_t status) { return "FT_STATUS " + std::to_string(status); }

std::string SerialAt(uint32_t index) {
    char serial[64] = {};
    const uint32_t status = KVX7_GetSerialNumber(index, serial);
    if (status != KVX7_OK) {
        throw Failure(kExitDeviceFailure, "list: serial number of controller " + std::to_string(index) + ": " + DescribeDriverStatus(status));
    }
    serial[sizeof serial - 1] = '\0';
    return serial;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

void ConfigureDriver(const Selection& selection) {
    if (!selection.sim) {
        return;
    }
    std::string entry = *selection.sim;
    if (!selection.simOptions.empty()) {
        entry += (selection.simOptions.front() == ':' ? "" : ":") + selection.simOptions;
    }
    ::setenv("FTD2XX_VIRTUAL", entry.c_str(), 1);
}

std::vector<std::string> ListControllers() {
    uint32_t count = 0;
    const uint32_t status = KVX7_GetCount(&count);
    if (status != KVX7_OK) {
        throw Failure(kExitDeviceFailure, "list: " + DescribeDriverStatus(status));
    }
    std::vector<std::string> serials;
    for (uint32_t index = 0; index < count; ++index) {
        serials.push_back(SerialAt(index));
    }
    return serials;
}

std::string LibraryVersion() {
    MaintenanceRequest request{MAINT_GET_VERSION, 0, 0};
    if (KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, nullptr, nullptr, nullptr, &request) != KVX7_OK) {
        return "unknown";
    }
    return std::to_string(request.dwParam1 >> 16) + "." + std::to_string(request.dwParam1 & 0xFFFF) + "." +
           std::to_string(request.dwParam2 >> 16) + "." + std::to_string(request.dwParam2 & 0xFFFF);
}

std::string DescribeResult(uint32_t result) {
    int32_t controllerError = 0;
    KVX7_GetLastError(&controllerError);
    std::string text;
    switch (result) {
    case KVX7_ERR_CONTROLLER:
        text = "KVX7_ERR_CONTROLLER (4)";
        break;
    case KVX7_ERR_PARAMETER:
        text = "KVX7_ERR_PARAMETER (5)";
        break;
    case KVX7_ERR_COMMUNICATION:
        text = "KVX7_ERR_COMMUNICATION (6)";
        break;
    case KVX7_ERR_MEMORY:
        text = "KVX7_ERR_MEMORY (9)";
        break;
    default:
        text = DescribeDriverStatus(result);
        break;
    }
    if (controllerError == -1) {
        text += ", controller error code unreadable";
    } else if (controllerError != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(controllerError));
        text += ", controller error ";
        text += code;
    }
    return text;
}

void FailDeviceOperation(const std::string& operation, uint32_t result) {
    throw Failure(kExitDeviceFailure, operation + ": " + DescribeResult(result));
}

std::string SettingLabel(const Setting& setting, const TargetChoice& target) {
    std::string label(setting.Name());
    if (setting.target != Target::None) {
        label += " ";
        label += target.label;
    }
    return label;
}

Device::Device(const Selection& selection, const Link& link) : bcc_(link.bcc ? 1 : 0) {
    ConfigureDriver(selection);
    const std::vector<std::string> serials = ListControllers();
    uint32_t status = KVX7_OK;
    if (selection.serial || selection.sim) {
        serial_ = selection.serial ? *selection.serial : *selection.sim;
        bool listed = false;
        for (const std::string& serial : serials) {
            listed = listed || serial == serial_;
        }
        if (!listed) {
            throw Failure(kExitNoDevice, "no controller " + serial_ + " (listed: " + Joined(serials) + ")");
        }
        status = KVX7_Open(&handle_, serial_.c_str());
    } else {
        const uint32_t index = selection.index.value_or(0);
        if (index >= serials.size()) {
            throw Failure(kExitNoDevice, serials.empty() ? std::string("no controller found")
                                                         : "no controller at index " + std::to_string(index) + " (" +
                                                               std::to_string(serials.size()) + " listed)");
        }
        serial_ = serials[index];
        status = KVX7_OpenByIndex(index, &handle_);
    }
    if (status != KVX7_OK) {
        if (handle_ != nullptr) {
            KVX7_Close(handle_);  // a port setting failed after the open itself succeeded
        }
        throw Failure(kExitNoDevice, "cannot open " + serial_ + ": " + DescribeDriverStatus(status));
    }
    MaintenanceDevice port{handle_, nullptr};
    MaintenanceRequest request{MAINT_SET_TIMEOUTS, link.timeoutMs, link.timeoutMs};
    status = KVX7_Maintenance(KVX7_MAINTENANCE_ACCESS_CODE, &port, nullptr, nullptr, &request);
    if (status != KVX7_OK) {
        KVX7_Close(handle_);
        throw Failure(kExitNoDevice, "cannot set the timeouts of " + serial_ + ": " + DescribeDriverStatus(status));
    }
}

Device::~Device() { KVX7_Close(handle_); }

uint32_t Device::TryRead(const Setting& setting, const TargetChoice& target, Value& value) const {
    return ReadSetting(setting, handle_, target.selector, bcc_, value);
}

uint32_t Device::TryWrite(const Setting& setting, const TargetChoice& target, const Value& value) const {
    return WriteSetting(setting, handle_, target.selector, bcc_, value);
}

Value Device::Read(const Setting& setting, const TargetChoice& target, std::string_view command) const {
    Value value;
    const uint32_t result = TryRead(setting, target, value);
    if (result != KVX7_OK) {
        FailDeviceOperation(std::string(command) + " " + SettingLabel(setting, target), result);
    }
    return value;
}

void Device::Write(const Setting& setting, const TargetChoice& target, const Value& value, std::string_view command) const {
    const uint32_t result = TryWrite(setting, target, value);
    if (result != KVX7_OK) {
        FailDeviceOperation(std::string(command) + " " + SettingLabel(setting, target), result);
    }
}

}  // namespace kvx7ctl
