// The result codes and the driver statuses: what each means to a caller and what to do.
#include <string>

#include "kvx7/error.hpp"
#include "reference.h"

namespace reference {

// The library's own codes by the names kvx7::ResultName gives them where the context is plain:
// 4 with a controller code, 5 as a refusal, 6 and 9 from an exchange.
std::string LibraryName(uint32_t result) {
    // The number 4 is shared with a driver status, so the controller code has to settle it. The 1
    // passed here is no particular code; it only has to be nonzero, because 4 with code 0 stands
    // for the driver's failure and would bring out that name instead.
    if (result == KVX7_ERR_CONTROLLER) {
        return kvx7::ResultName(result, 1, kvx7::ResultContext::Device);
    }
    // A device operation cannot tell a refusal with 5 from the driver's own 5, so the Device
    // context would not single out the library's name. The Api context covers refusals made before
    // anything is sent.
    if (result == KVX7_ERR_PARAMETER) {
        return kvx7::ResultName(result, 0, kvx7::ResultContext::Api);
    }
    // Whatever is left, such as 0, 6 and 9, needs no controller code. An exchange never passes the
    // arguments that make the driver answer 6 or 9, so in the Device context these numbers belong
    // to the library.
    return kvx7::ResultName(result, 0, kvx7::ResultContext::Device);
}

// The name goes through LibraryName, so a number that is also a driver status still comes out
// under its library name. Outcomes that stand for a driver status use kDriverStatus instead, as
// they have no single number.
std::string Code(uint32_t result) { return "`" + LibraryName(result) + "` (" + std::to_string(result) + ")"; }

namespace {

// One row of either table below. There is no name field: ResultSections asks the library for the
// name by number, so the reference follows a renaming there. Both texts are copied unescaped into
// a Markdown table cell, so neither may hold a vertical bar or a line break.
struct Meaning {
    uint32_t number;
    std::string_view meaning;
    std::string_view action;
};

// The library's own result codes.
constexpr Meaning kResults[] = {
    {KVX7_OK, "The call completed; values read are in the caller's variables and buffers.", "Use them."},
    {KVX7_ERR_CONTROLLER,
     "The controller received the request and answered with an error reply: it refused the request (for example a run of buffered "
     "points beyond the last one recorded). The port and the link are fine.",
     "Read the controller's code with `KVX7_GetLastError(&code)` right after the call, on the same thread and before any other call "
     "(the next call clears it); what the code means is the controller's. Check what the request asks for against the controller's "
     "state, then send it again or send another."},
    {KVX7_ERR_PARAMETER,
     "An argument was refused before anything was sent: a head or output selector above 1, a direction above 1 or one the export "
     "does not have, a value outside the limits, an invalid point range, a null pointer, or for `KVX7_Maintenance` a wrong access "
     "code or unknown operation. Nothing reached the controller (a refusal of the exchange itself comes after the port's queues were "
     "purged).",
     "Correct the argument: the export's Limits and Results above say what it accepts. Sending it again unchanged gives the same "
     "result."},
    {KVX7_ERR_COMMUNICATION,
     "The exchange failed on the line: the request was not written whole, no reply byte came within the read timeout (10 000 ms from "
     "open, unless shortened with `MAINT_SET_TIMEOUTS`), the reply was not a well-formed normal reply (header, length, BCC or `**`, "
     "shape of the data), or a value read back lies outside the limits (it is stored in the caller's variable all the same).",
     "Check that the controller is powered and attached (a silent one ends each call only after the read timeout); then try again: "
     "every exchange purges the port first, so nothing of the failed one is taken as the next reply. A write that failed so may or "
     "may not have reached the controller: read the setting back."},
    {KVX7_ERR_MEMORY,
     "Storage for a request or a reply could not be obtained. The large ones are those of the buffered data reads (a rapid read of "
     "99 999 points reserves 1 100 099 bytes) and of the limit data (11 x (n + 2) bytes for n points).",
     "Free memory, or fetch fewer points a call (in chunks)."},
};

// The driver's statuses, passed through unchanged. The library calls only FT_ListDevices,
// FT_Open, FT_OpenEx, FT_Close, FT_SetTimeouts, FT_SetBaudRate, FT_SetDataCharacteristics,
// FT_Purge, FT_GetStatus, FT_Write and FT_Read, so the EEPROM statuses never come from it.
constexpr Meaning kStatuses[] = {
    {0, "Success; it is also `KVX7_OK`.", "Nothing."},
    {1, "The handle is not one the driver has open: never opened, already closed, or a copy of a closed one.",
     "Open the controller again and use the new handle; close each handle once."},
    {2, "No attached device has that serial number or list index, or it was unplugged.",
     "List again (`KVX7_GetCount`, `KVX7_GetSerialNumber`) and check the USB connection."},
    {3, "The driver could not open the device, for example because it is open already, in this process or another, or the system "
        "refused access to it.",
     "Close the other handle or program, or grant access to the device; then open again."},
    {4, "A read or a write on the port failed in the driver (the device went away or the link broke).",
     "Close the handle, check the connection and open the controller again."},
    {5, "The driver ran short of resources.", "Close the handles no longer used and try again."},
    {6, "The driver refused an argument. The library's exchanges pass the driver only fixed, valid values; it comes from a link call "
        "or from `KVX7_Maintenance` with values the driver does not take (a purge mask, a count, a timeout).",
     "Check the arguments of the call, above all those of a maintenance request."},
    {7, "The driver refused the baud rate that opening sets (921 600).",
     "The handle is open: close it with `KVX7_Close`. Use an adapter and driver that support the rate."},
    {8, "An EEPROM erase status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {9, "The driver refused a write on the handle (from a link call or `MAINT_WRITE`).", "Close the handle and open the controller again."},
    {10, "The driver could not write to the device.", "As for `FT_IO_ERROR`: close, check the connection, open again."},
    {11, "An EEPROM read status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {12, "An EEPROM write status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {13, "An EEPROM erase status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {14, "An EEPROM status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {15, "An EEPROM status; the library makes no EEPROM call.", "Treat it as a driver failure: close and open again."},
    {16, "The driver refused the arguments of a call.", "As for `FT_INVALID_PARAMETER`: check the arguments."},
    {17, "The driver does not offer the operation the library asked of it.",
     "Use a driver that provides the eleven operations the library relies on."},
    {18, "The driver failed for a reason it does not name.", "Close the handle and open the controller again; check the driver."},
    {19, "The driver's device list was not ready.", "Wait a moment and list or open again."},
};

}  // namespace

// Appends three Markdown sections to one string: the library's codes, the numbers that have two
// meanings, and the driver's statuses. Names in the tables are looked up, but the prose between
// them is written by hand and has to be kept in step with the library when an export, a code or a
// driver call changes.
std::string ResultSections() {
    std::string out;
    out += "## Result codes\n\n";
    out += "Every export returns a `KVX7_DWORD` and stores it as the last result of the process and of the calling thread (`KVX7_GetLastError` excepted). A "
           "result is `KVX7_OK`, one of the library's codes below, or the nonzero `FT_STATUS` of a failed driver call passed "
           "through unchanged: the library adds no mark of which source a number came from.\n\n";
    // The header fixes four columns, so each row appended in the loop has to supply exactly four
    // cells. Rows appear in the order of kResults.
    out += "| Number | Name | What it means | What to do |\n|---|---|---|---|\n";
    for (const Meaning& result : kResults) {
        out += "| " + std::to_string(result.number) + " | `" + LibraryName(result.number) + "` | " +
               std::string(result.meaning) + " | " + std::string(result.action) + " |\n";
    }

    out += "\n## Numbers that are also driver statuses\n\n";
    // These numbers are typed out here, while the table further down takes them from the
    // constants. A change to the set of shared numbers has to be made in the prose, in that loop
    // and in the suffixes added to the driver statuses.
    out += "4, 5, 6 and 9 are library codes and driver statuses at once; the call and the controller code tell them apart:\n\n";
    out += "- A link call (`KVX7_GetCount`, `KVX7_GetSerialNumber`, `KVX7_Open`, `KVX7_OpenByIndex`, `KVX7_Close`, `KVX7_GetStatus`) "
           "and a port operation of `KVX7_Maintenance` reach the driver directly: their numbers are driver statuses. Their one "
           "library code is `KVX7_ERR_PARAMETER` for a null pointer (and, in `KVX7_Maintenance`, a wrong access code, a null "
           "request or an unknown operation), which a caller that passes its variables never sees.\n";
    // Explains by cause what the table below shows by name. The controller code decides only for
    // 4; 6 and 9 are settled by the fixed arguments an exchange passes, and 5 stays ambiguous.
    out += "- A device operation (an exchange with the controller): 4 with a nonzero controller code from `KVX7_GetLastError` is the "
           "controller's error reply, 4 with code 0 the driver's `FT_IO_ERROR` from `FT_Write` or `FT_Read`. 6 is "
           "`KVX7_ERR_COMMUNICATION` and 9 `KVX7_ERR_MEMORY`: the driver's `FT_INVALID_PARAMETER` and "
           "`FT_DEVICE_NOT_OPENED_FOR_WRITE` answer arguments an exchange never passes. 5 is the library's refusal or the driver "
           "running short of resources, and nothing tells the two apart.\n\n";
    out += "The C++ API (`kvx7::Error::name()`, from `include/kvx7/error.hpp`) names them so:\n\n";
    out += "| Number | Device operation, controller code set | Device operation, no controller code | Link call or maintenance |\n";
    out += "|---|---|---|---|\n";
    // The order of this list is the order of the table's rows. The range is a braced list, so its
    // constants must all have one type for the loop to compile.
    for (const uint32_t number : {KVX7_ERR_CONTROLLER, KVX7_ERR_PARAMETER, KVX7_ERR_COMMUNICATION, KVX7_ERR_MEMORY}) {
        // Captures the row's number by reference and varies only the controller code and the
        // context, the two things that decide which name a shared number gets.
        const auto name = [&](int32_t code, kvx7::ResultContext context) { return "`" + kvx7::ResultName(number, code, context) + "`"; };
        // Only 4 depends on the controller code, so the other rows show a dash in the second
        // column. For 4 the three names come from (code 1, Device), (code 0, Device) and (code 0,
        // Link); for 6 only the last two are asked for.
        out += "| " + std::to_string(number) + " | " + (number == KVX7_ERR_CONTROLLER ? name(1, kvx7::ResultContext::Device) : "-") + " | " +
               name(0, kvx7::ResultContext::Device) + " | " + name(0, kvx7::ResultContext::Link) + " |\n";
    }
    // The leading newline leaves a blank line after the last row, which ends the Markdown table;
    // without it this sentence would be taken as one more row.
    out += "\nA refusal of the C++ API itself, before anything is sent, is `KVX7_ERR_PARAMETER` with the reason in "
           "`kvx7::Error::detail()`.\n";

    out += "\n## Driver statuses\n\n";
    // The bound of 19 in this text is the last number in kStatuses, so a status added to that
    // table has to move it as well.
    out += "The driver's `FT_STATUS` of a failed call, returned unchanged. Link calls give the status of `FT_ListDevices` "
           "(`KVX7_GetCount`, `KVX7_GetSerialNumber`), `FT_OpenEx` or `FT_Open` and the port settings `FT_SetTimeouts`, "
           "`FT_SetBaudRate`, `FT_SetDataCharacteristics` (`KVX7_Open`, `KVX7_OpenByIndex`), `FT_Close` (`KVX7_Close`) and "
           "`FT_GetStatus` (`KVX7_GetStatus`); device operations that of `FT_Write` or `FT_Read`; `KVX7_Maintenance` that of "
           "`FT_Purge`, `FT_Read`, `FT_SetTimeouts` or `FT_Write`. The status of a purge before an exchange is ignored. A number "
           "beyond 19 is a status of the driver's own, named `FT_STATUS n` by the C++ API.\n\n";
    out += "| Number | Name | What it means | What to do |\n|---|---|---|---|\n";
    for (const Meaning& status : kStatuses) {
        // The table's text is a constant view, so it is copied into a string that can take a
        // suffix. Each suffix below starts with a space because it continues the sentences of the
        // copied text.
        std::string meaning(status.meaning);
        // Driver numbers are compared with library constants on purpose: equality means the number
        // has two meanings and the row must say which one holds. For status 4 the controller code
        // decides, so the suffix names both cases.
        if (status.number == KVX7_ERR_CONTROLLER) {
            meaning += " From a device operation only when the controller code is 0; with a code it is `" + LibraryName(status.number) + "`.";
        } else if (status.number == KVX7_ERR_PARAMETER) {
            // Nothing a caller can read separates the two meanings of 5, so the suffix offers the
            // library's name only as a possibility.
            meaning += " From a device operation it may as well be `" + LibraryName(status.number) + "`.";
        } else if (status.number == KVX7_ERR_COMMUNICATION || status.number == KVX7_ERR_MEMORY) {
            // In a device operation 6 and 9 always carry the library's meaning, so the suffix
            // replaces the driver's reading there. It still holds for link calls and maintenance.
            meaning += " From a device operation the number is `" + LibraryName(status.number) + "` instead.";
        }
        // DriverStatusName gets the number alone, without a context, so 4, 5, 6 and 9 appear here
        // under their driver names, while the first table lists the same numbers under their
        // library names.
        out += "| " + std::to_string(status.number) + " | `" + std::string(kvx7::DriverStatusName(status.number)) + "` | " + meaning + " | " +
               std::string(status.action) + " |\n";
    }
    return out;
}

}  // namespace reference
