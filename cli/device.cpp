#include "device.h"

#include <chrono>
#include <cstdlib>

namespace kvx7ctl {
namespace {

// A driver status from a link call (list, open, close, timeouts): the library passes it on
// unchanged, and the tool shows it by number.
std::string DescribeDriverStatus(const kvx7::Error& error) { return "FT_STATUS " + std::to_string(error.result()); }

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
    std::vector<kvx7::ControllerInfo> found;
    try {
        found = kvx7::list();
    } catch (const kvx7::Error& error) {
        // The count comes first; a serial number fails only when the list changed meanwhile.
        const bool count = error.operation() == "KVX7_GetCount";
        throw Failure(kExitDeviceFailure, std::string(count ? "list: " : "list: serial number of a controller: ") + DescribeDriverStatus(error));
    }
    std::vector<std::string> serials;
    for (kvx7::ControllerInfo& controller : found) {
        serials.push_back(std::move(controller.serial));
    }
    return serials;
}

std::string LibraryVersion() {
    try {
        return kvx7::libraryVersion();
    } catch (const kvx7::Error&) {
        return "unknown";
    }
}

kvx7::Controller OpenController(const Selection& selection, const Link& link) {
    ConfigureDriver(selection);
    const std::vector<std::string> serials = ListControllers();
    std::string serial;
    std::optional<kvx7::Controller> controller;
    try {
        if (selection.serial || selection.sim) {
            serial = selection.serial ? *selection.serial : *selection.sim;
            bool listed = false;
            for (const std::string& each : serials) {
                listed = listed || each == serial;
            }
            if (!listed) {
                throw Failure(kExitNoDevice, "no controller " + serial + " (listed: " + Joined(serials) + ")");
            }
            controller.emplace(kvx7::Controller::bySerial(serial));
        } else {
            const uint32_t index = selection.index.value_or(0);
            if (index >= serials.size()) {
                throw Failure(kExitNoDevice, serials.empty() ? std::string("no controller found")
                                                             : "no controller at index " + std::to_string(index) + " (" +
                                                                   std::to_string(serials.size()) + " listed)");
            }
            serial = serials[index];
            controller.emplace(kvx7::Controller::byIndex(index));
        }
    } catch (const kvx7::Error& error) {
        throw Failure(kExitNoDevice, "cannot open " + serial + ": " + DescribeDriverStatus(error));
    }
    controller->setBlockCheck(link.bcc);
    try {
        controller->setTimeouts(std::chrono::milliseconds(link.timeoutMs), std::chrono::milliseconds(link.timeoutMs));
    } catch (const kvx7::Error& error) {
        throw Failure(kExitNoDevice, "cannot set the timeouts of " + serial + ": " + DescribeDriverStatus(error));
    }
    return std::move(*controller);
}

std::string DescribeResult(const kvx7::Error& error) {
    std::string text;
    switch (error.result()) {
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
        text = DescribeDriverStatus(error);
        break;
    }
    if (error.controllerCode() == -1) {
        text += ", controller error code unreadable";
    } else if (error.controllerCode() != 0) {
        text += ", controller error " + kvx7::ControllerCodeText(error.controllerCode());
    }
    return text;
}

std::string SettingLabel(const kvx7::Entry& entry, kvx7::Target target) {
    std::string label(entry.name());
    if (entry.target != kvx7::TargetKind::None) {
        label += " ";
        label += kvx7::TargetLabel(target);
    }
    return label;
}

std::string FailedSettingLabel(const kvx7::Error& error, kvx7::Target target) {
    const kvx7::Entry* entry = kvx7::FindEntry(error.operation());
    if (entry == nullptr) {
        return error.operation();
    }
    return SettingLabel(*entry, entry->target == kvx7::TargetKind::None ? kvx7::kWhole : target);
}

kvx7::Value ReadSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, std::string_view command) {
    return Attempt(std::string(command) + " " + SettingLabel(entry, target), [&] { return controller.read(entry, target); });
}

void WriteSetting(kvx7::Controller& controller, const kvx7::Entry& entry, kvx7::Target target, const kvx7::Value& value,
                  std::string_view command) {
    Attempt(std::string(command) + " " + SettingLabel(entry, target), [&] { controller.write(entry, target, value); });
}

const kvx7::Entry& Row(std::string_view name) { return *kvx7::FindEntry(name); }

}  // namespace kvx7ctl
