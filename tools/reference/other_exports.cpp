// The exports that are not settings or states: the link functions, the last result, both
// outputs in one request, maintenance, the per-point limit data and the buffered data reads.
// Written from the header and the controller's protocol; the declarations come from the
// exports' own types.
#include <cstdio>
#include <string>

#include "reference.h"

namespace reference {
namespace {

// Pads to eight digits, so 1 becomes 0x00000001: ten characters and a NUL, well inside the 16-byte
// buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// First cells of the result rows, shared so that one result is written the same way in the entries
// below.
const std::string kOk = Code(KVX7_OK);
const std::string kParameter = Code(KVX7_ERR_PARAMETER);
const std::string kController = Code(KVX7_ERR_CONTROLLER);
const std::string kCommunication = Code(KVX7_ERR_COMMUNICATION);
const std::string kMemory = Code(KVX7_ERR_MEMORY);
const std::string kDriver(kDriverStatus);

// Used where the plain meaning is enough; BufferedRead words its own controller row, because it
// adds when the virtual controller refuses a run.
const std::string kControllerReply = "the controller answered with an error reply; `KVX7_GetLastError` gives its code";
// Fits only exports that exchange a command. The link and maintenance entries name their own
// driver calls instead.
const std::string kExchangeDriver = "`FT_Write` or `FT_Read` failed: its `FT_STATUS`, unchanged";

// Fills in what the link exports have in common. The signature comes as finished text because
// these exports take different arguments, so no single function pointer type would fit them.
// Access and note stay empty, and the printer leaves out an empty field; the word "none" is
// ordinary text and does get printed. The family has to equal a section key in the printing
// program, or the entry is counted as belonging to no section and the program exits with 1.
ExportDoc Link(std::string name, std::string signature, std::string value, std::string limits, std::string kvx7ctl,
               std::vector<Outcome> results) {
    ExportDoc doc;
    doc.name = std::move(name);
    doc.signature = std::move(signature);
    doc.family = "link";
    doc.shape = "link";
    doc.requests = "none: the driver is called directly";
    doc.unit = "none";
    doc.value = std::move(value);
    doc.limits = std::move(limits);
    doc.kvx7ctl = std::move(kvx7ctl);
    doc.results = std::move(results);
    doc.beforeCatalogue = true;  // the port status, the catalogue's link row, comes after them
    return doc;
}

// The state after a successful open, the same for opening by serial number and by index.
const std::string kPortSettings = "the handle is open with 10 000 ms read and write timeouts, 921 600 baud, 8 data bits, 1 stop bit, no "
                                  "parity, and both queues purged";

// Both outputs' characters in one buffer; the declaration from the export itself.
ExportDoc MultiValue(std::string name, KVX7_DWORD (*read)(FT_HANDLE, char*, unsigned char), std::string code, int characters,
                     int replyBytes, std::string value, std::string kvx7ctl) {
    // Both callers pass replyBytes as characters + 10 (22 and 32, 34 and 44), the ten being the
    // reply's bytes around the data. Nothing here derives one from the other, so a change to the
    // character count has to be made in both arguments.
    ExportDoc doc;
    doc.name = std::move(name);
    // Uses doc.name, so the name must be set first. The pointer gives the declaration its types:
    // if the export's parameters change, the call to this helper stops compiling, but the name is
    // a separate string and has to be kept in step by hand.
    doc.signature = Declaration(doc.name, read);
    doc.family = "state";
    doc.shape = "both-outputs";
    doc.access = "read";
    doc.requests = "read `" + code + "`";
    doc.unit = "`'5'` (common)";
    doc.value = std::move(value);
    doc.limits = "each value -999.999999 to 999.999999, the bounds of the decimal text itself";
    doc.kvx7ctl = std::move(kvx7ctl);
    doc.note = "Provide " + std::to_string(characters) + " characters at `lpBuffer` (one more for a NUL of your own).";
    // The rows are printed in this order. The communication row says the characters may already be
    // copied, so after a failed value check a caller cannot take lpBuffer to be unchanged; the
    // other multi-point entries state their own rule for this.
    doc.results = {
        {kOk, std::to_string(characters) + " characters are in `lpBuffer`, no terminator"},
        {kParameter, "refused before it is sent: a null `lpBuffer`"},
        {kController, kControllerReply},
        {kCommunication, "the request was not written whole, no reply byte came within the read timeout, the reply was not a normal reply of "
                         "exactly " +
                             std::to_string(replyBytes) +
                             " bytes with a matching BCC or `**`, or a value or state character failed its check (the "
                             "characters are already copied then)"},
        {kMemory, "no storage for the reply"},
        {kDriver, kExchangeDriver},
    };
    return doc;
}

// One set of per-point limit data; the declaration from the export itself.
ExportDoc LimitData(std::string name, KVX7_DWORD (*call)(FT_HANDLE, KVX7_DWORD, BufferLimitBlock*, unsigned char), std::string read,
                    std::string write) {
    // The four limit exports share one function type and differ only in name and in their two
    // command codes, so everything else is written once here.
    ExportDoc doc;
    doc.name = std::move(name);
    doc.signature = Declaration(doc.name, call);
    doc.family = "buffering";
    doc.shape = "limit-block";
    doc.access = "read-write";
    doc.requests = "read `" + read + "`, write `" + write + "`";
    doc.unit = "`'0'` (system)";
    // Both end points count: points 5 to 7 give n = 3 and 33 bytes in lpBuffer. Since the values
    // are not checked on either path, malformed text from the caller goes to the controller as it
    // stands.
    doc.value = "per-point limit values, 11 characters a point in `lpBuffer` (11 x n bytes, n = `dwEndPoint` - `dwStartPoint` + 1), "
                "moved unchanged both ways, neither checked nor converted";
    doc.limits = "points 1 to 96000, `dwStartPoint` not above `dwEndPoint`";
    doc.kvx7ctl = "none (a backup does not keep the per-point limit data)";
    // The request storage in the memory row is larger than the data: for n = 3 it is 11 x 5 = 55
    // bytes against 33 of values. A refusal for a bad range comes before anything is sent.
    doc.results = {
        {kOk, "a read filled `lpBuffer`; a write was acknowledged"},
        {kParameter, "refused before it is sent: a null `lpLimitBlock` or `lpBuffer`; `dwRW` above 1; a point range outside the limits"},
        {kController, kControllerReply},
        {kCommunication, "the request was not written whole, no reply byte came within the read timeout, or the reply was not a "
                         "well-formed normal reply (header, BCC or `**`); a read leaves `lpBuffer` untouched"},
        {kMemory, "no storage for the request (11 x (n + 2) bytes) or the reply"},
        {kDriver, kExchangeDriver},
    };
    return doc;
}

// The last three arguments are pieces of sentences and must read on from the text around them:
// nullPointers follows "a null", malformed ends the sentence after "within the read timeout," and
// storage stands before "bytes". The signature is passed as text, so the helper is not tied to one
// function type.
ExportDoc BufferedRead(std::string name, std::string signature, std::string code, std::string value, std::string form,
                       std::string nullPointers, std::string malformed, std::string storage) {
    ExportDoc doc;
    doc.name = std::move(name);
    doc.signature = std::move(signature);
    doc.family = "buffering";
    doc.shape = "buffered-read";
    doc.access = "read";
    doc.requests = "read `" + code + "`";
    doc.unit = "`'3'` OUT1, `'4'` OUT2 (`'3'` + `dwOutNo`)";
    doc.value = std::move(value);
    // The upper bound is 99999 here but 96000 for the per-point limit data, so the two texts
    // cannot be shared. A range within these limits can still be refused by the controller, which
    // then shows up as the controller row, not the parameter row.
    doc.limits = "points 1 to 99999, `dwStartPoint` not above `dwEndPoint`; points beyond the last recorded one "
                 "(`KVX7_GetBufferFinalDataPoint`) are the controller's to refuse";
    // The form is the word the command-line tool takes: normal, binary or rapid.
    doc.kvx7ctl = "`buffer fetch --form " + form + "`";
    doc.results = {
        {kOk, "the n points are in `lpBuffer`, point after point, no terminator"},
        {kParameter, "refused before it is sent: `dwOutNo` above 1 (the port is not touched); a null " + nullPointers +
                         "; a point range outside the limits"},
        {kController, "the controller answered with an error reply, as our virtual controller does to a run beyond the last recorded "
                      "point; `KVX7_GetLastError` gives its code"},
        {kCommunication, "the request was not written whole, no reply byte came within the read timeout, " + malformed},
        {kMemory, "no storage for the reply (" + storage + " bytes)"},
        {kDriver, kExchangeDriver},
    };
    return doc;
}

}  // namespace

// Builds the list in reading order. The printing program groups entries by family and keeps this
// order within a family, so moving a block inside its family changes the printed page, while the
// order of the families is decided there. Each name is written twice, as a string and as a
// function pointer, and the two must name the same export.
std::vector<ExportDoc> OtherExports() {
    std::vector<ExportDoc> docs;

    // ---- The last result ------------------------------------------------------------------------
    {
        ExportDoc doc;
        doc.name = "KVX7_GetLastError";
        doc.signature = Declaration(doc.name, &KVX7_GetLastError);
        doc.family = "last-result";
        doc.shape = "last-result";
        doc.requests = "none";
        doc.unit = "none";
        doc.value = "returns the last result; `*lpControllerError` (when not null) gets the controller's error code of that call";
        // A 0 is ambiguous by itself, since an error reply may also carry the digits 00; the
        // returned result tells whether the controller answered with an error. -1 lies outside 0
        // to 255, so it cannot be mistaken for a code.
        doc.limits = "the controller code is 0 when the call received no error reply, the reply's two hexadecimal digits (0x00 to 0xFF) when it did, "
                     "and -1 when they did not convert";
        doc.kvx7ctl = "none (its error messages show the controller code, `controller error 0x09`)";
        doc.note = "The last result is kept for the process and for each thread: on a thread that has made a call it is that thread's "
                   "own latest call, whatever other threads did since; on a thread that has made none, the latest call of any thread.";
        // The outer braces are the list and the inner ones its single row. The first cell is a
        // phrase instead of a result code because the value returned is whatever was stored
        // earlier.
        doc.results = {{"the last result", "whatever the latest call of any other export on this thread (on a thread that has made none: "
                                           "of any thread) returned; this call changes nothing and stores no result of its own, so two "
                                           "calls in a row give the same"}};
        docs.push_back(std::move(doc));
    }

    // ---- Link: discovery and connection -------------------------------------------------------------
    docs.push_back(Link("KVX7_GetCount", Declaration("KVX7_GetCount", &KVX7_GetCount),
                        "`*lpCount`: the number of attached controllers", "none", "`list`",
                        {{kOk, "`*lpCount` holds the count, 0 when none is attached"},
                         {kParameter, "refused before the driver is called: a null `lpCount`"},
                         {kDriver, "`FT_ListDevices` failed: its `FT_STATUS`; `*lpCount` is set to 0"}}));
    // The buffer size is taken from the header's constant, so the text follows a change there. On
    // a driver failure this export leaves its output alone, whereas KVX7_GetCount sets the count
    // to 0.
    docs.push_back(Link("KVX7_GetSerialNumber",
                        Declaration("KVX7_GetSerialNumber", &KVX7_GetSerialNumber),
                        "the serial number of list entry `dwIndex`, NUL-terminated, into a buffer of `KVX7_SERIAL_NUMBER_SIZE` (" +
                            std::to_string(KVX7_SERIAL_NUMBER_SIZE) + ") bytes",
                        "`dwIndex` 0 to count - 1 (`KVX7_GetCount`), the same order as `KVX7_OpenByIndex`", "`list`",
                        {{kOk, "the buffer holds the serial number, which opens the controller with `KVX7_Open`"},
                         {kParameter, "refused before the driver is called: a null `szSerialNumberBuffer`"},
                         {kDriver, "`FT_ListDevices` failed: its `FT_STATUS`; the buffer is untouched"}}));
    // The driver row covers two different states. If FT_OpenEx fails there is nothing to close; if
    // a later port setting fails the call also returns an error, yet the handle is open, and a
    // caller that just gives up would leak it.
    docs.push_back(Link("KVX7_Open", Declaration("KVX7_Open", &KVX7_Open),
                        "`*lpftHandle` receives the handle of the controller with serial number `szSerialNumber`", "none",
                        "`--serial SN`",
                        {{kOk, kPortSettings},
                         {kParameter, "refused before the driver is called: a null `lpftHandle` or `szSerialNumber`"},
                         {kDriver, "`FT_OpenEx` failed (nothing else is called), or the first port setting that failed "
                                   "(`FT_SetTimeouts`, `FT_SetBaudRate`, `FT_SetDataCharacteristics`): then the handle is open in "
                                   "`*lpftHandle` and must be closed with `KVX7_Close`"}}));
    // Follows KVX7_Open except that the driver call is FT_Open and there is no serial number to be
    // null, so these rows are written out separately and a change to the shared behaviour has to
    // be made in both.
    docs.push_back(Link("KVX7_OpenByIndex", Declaration("KVX7_OpenByIndex", &KVX7_OpenByIndex),
                        "`*lpftHandle` receives the handle of list entry `dwIndex`", "`dwIndex` 0 to count - 1 (`KVX7_GetCount`)",
                        "`--index N` (without `--serial` or `--index`: the first controller listed)",
                        {{kOk, kPortSettings},
                         {kParameter, "refused before the driver is called: a null `lpftHandle`"},
                         {kDriver, "`FT_Open` failed (nothing else is called), or the first port setting that failed "
                                   "(`FT_SetTimeouts`, `FT_SetBaudRate`, `FT_SetDataCharacteristics`): then the handle is open in "
                                   "`*lpftHandle` and must be closed with `KVX7_Close`"}}));
    // The purge status is ignored, so the driver row speaks of FT_Close alone.
    docs.push_back(Link("KVX7_Close", Declaration("KVX7_Close", &KVX7_Close),
                        "none: purges both queues (status ignored), then closes the handle", "none",
                        "every command that opened a controller closes it",
                        {{kOk, "the handle is closed; do not use it again"}, {kDriver, "`FT_Close` failed: its `FT_STATUS`"}}));
    // A single row is enough: the only driver status this call could see is dropped.
    docs.push_back(Link("KVX7_Init", Declaration("KVX7_Init", &KVX7_Init),
                        "none: discards pending traffic in both directions (a purge whose status is ignored)", "none", "none",
                        {{kOk, "always, even when the purge failed"}}));

    // ---- Both outputs in one request ----------------------------------------------------------------
    docs.push_back(MultiValue("KVX7_Get2OutMeasureValue", &KVX7_Get2OutMeasureValue, "RMA", 22, 32,
                              "22 characters, checked but not converted: 0-10 OUT1's measured value, 11-21 OUT2's, each decimal text "
                              "(sign, three digits, '.', six digits: `+012.345678`)",
                              "none"));
    // Each output takes 11 characters of value, 5 state characters and 1 alarm, 17 in all. For
    // OUT2 add 17 to the offsets: High is at 28 and the alarm at 33, the last of the 34
    // characters.
    docs.push_back(MultiValue("KVX7_GetOutAll", &KVX7_GetOutAll, "RMB", 34, 44,
                              "34 characters, 17 for each output, OUT1's from 0 and OUT2's from 17: +0 to +10 the measured value "
                              "(decimal text), +11 High, +12 Go, +13 Low, +14 external output 1, +15 external output 2 (each '0' or "
                              "'1'), +16 alarm ('0' when the controller sent '0', otherwise '1')",
                              "`measure`"));

    // ---- Maintenance ---------------------------------------------------------------------------------
    {
        ExportDoc doc;
        doc.name = "KVX7_Maintenance";
        doc.signature = Declaration(doc.name, &KVX7_Maintenance);
        doc.family = "maintenance";
        doc.shape = "maintenance";
        doc.requests = "none: raw port operations outside the command protocol";
        doc.unit = "none";
        // The command numbers are printed from the header's constants, so only the wording has to
        // be kept up by hand. The two parameters change meaning with the command: for a read or
        // write dwParam1 is the count asked for and dwParam2 the count done, while for the
        // timeouts both are inputs and for the version both are outputs.
        doc.value = "`lpRequest->dwCommand`: `MAINT_PURGE` (" + Hex(MAINT_PURGE) + ", `dwParam1` the purge mask: 1 receive, 2 transmit, 3 both), "
                    "`MAINT_READ` (" + Hex(MAINT_READ) + ", `dwParam1` bytes to read into `lpDevice->lpBuffer`, `dwParam2` receives the "
                    "bytes read), `MAINT_SET_TIMEOUTS` (" + Hex(MAINT_SET_TIMEOUTS) + ", `dwParam1` read and `dwParam2` write timeout "
                    "in ms), `MAINT_GET_VERSION` (" + Hex(MAINT_GET_VERSION) + ", `dwParam1` and `dwParam2` receive the library file's "
                    "version words; `lpDevice` unused), `MAINT_WRITE` (" + Hex(MAINT_WRITE) + ", `dwParam1` bytes to write from "
                    "`lpDevice->lpBuffer`, `dwParam2` receives the bytes written)";
        doc.limits = "`dwAccessCode` must be `KVX7_MAINTENANCE_ACCESS_CODE` (" + Hex(KVX7_MAINTENANCE_ACCESS_CODE) + ")";
        doc.kvx7ctl = "`info` (`MAINT_GET_VERSION`), `--timeout MS` (`MAINT_SET_TIMEOUTS`)";
        doc.note = "Nothing is purged before a raw operation and nothing is traced; the timeouts set stay in force until changed again "
                   "or the controller is opened again.";
        // There is no controller or communication row, because no framed command is exchanged and
        // no reply is checked. A version request succeeds even when the version cannot be read, so
        // a caller has to look for two zero words.
        doc.results = {
            {kOk, "the port operation succeeded; `MAINT_GET_VERSION` always gives it, with both words 0 when the version cannot be read"},
            {kParameter, "a wrong access code, a null `lpRequest`, an unknown `dwCommand`, or a null `lpDevice` for a port operation; "
                         "nothing is done"},
            {kDriver, "the one driver call of a port operation (`FT_Purge`, `FT_Read`, `FT_SetTimeouts`, `FT_Write`) failed: its "
                      "`FT_STATUS`, unchanged"},
        };
        docs.push_back(std::move(doc));
    }

    // ---- Per-point limit data ----------------------------------------------------------------------------
    docs.push_back(LimitData("KVX7_BufferUpperLimit1Data", &KVX7_BufferUpperLimit1Data, "RHZ", "WHZ"));
    // The codes follow a pattern: R reads and W writes, H is an upper and L a lower limit, Z is
    // limit 1 and Y limit 2. A swapped letter still compiles and would print the wrong command.
    docs.push_back(LimitData("KVX7_BufferUpperLimit2Data", &KVX7_BufferUpperLimit2Data, "RHY", "WHY"));
    docs.push_back(LimitData("KVX7_BufferLowerLimit1Data", &KVX7_BufferLowerLimit1Data, "RLZ", "WLZ"));
    docs.push_back(LimitData("KVX7_BufferLowerLimit2Data", &KVX7_BufferLowerLimit2Data, "RLY", "WLY"));

    // ---- Buffered data reads ------------------------------------------------------------------------------
    docs.push_back(BufferedRead(
        "KVX7_GetBufferDataNormal",
        Declaration("KVX7_GetBufferDataNormal", &KVX7_GetBufferDataNormal), "RLA",
        "11 characters a point, decimal text (sign, three digits, '.', six digits: `+012.333333`): 11 x n bytes, n = `dwEndPoint` - "
        "`dwStartPoint` + 1; `dwDataSize` is neither read nor written",
        "normal", "`lpDataBlock` or `lpBuffer`",
        "the reply was not a normal reply of exactly 11 x n + 10 bytes with a matching BCC or `**`, or a value was not decimal text; "
        "`lpBuffer` is untouched",
        "11 x n + 11"));
    // Example of the point format: 1.5 is 1500000 millionths, 0x0016E360, sent as the bytes 60 E3
    // 16 00. For n = 3 the data is 12 bytes and the reply 22, which is also the storage; the
    // normal form needs 44 bytes for a 43-byte reply.
    docs.push_back(BufferedRead(
        "KVX7_GetBufferBinaryData",
        Declaration("KVX7_GetBufferBinaryData", &KVX7_GetBufferBinaryData), "RLC",
        "4 bytes a point, copied as the controller sent them (our virtual controller: millionths as a signed 32-bit integer, least "
        "significant byte first): 4 x n bytes; `dwDataSize` is neither read nor written",
        "binary", "`lpDataBlock` or `lpBuffer`",
        "a reply shorter than 4 x n + 10 bytes (it ends in the read timeout), or one that was not a normal reply with a matching BCC or "
        "`**`; `lpBuffer` is untouched",
        "4 x n + 10"));
    // The reply is packed tighter than the output. The first value takes 11 characters and each
    // difference a sign and one to ten digits, so for n = 3 the data field is 15 to 33 characters,
    // while lpBuffer receives 12 x 3 = 36. The buffer must therefore be sized from the point
    // count; dwDataSize reports the length of the reply's data, not of what was written to
    // lpBuffer.
    docs.push_back(BufferedRead(
        "KVX7_GetBufferDataRapid",
        Declaration("KVX7_GetBufferDataRapid", &KVX7_GetBufferDataRapid),
        "RLB",
        "12 characters a point (sign, four digits, '.', six digits: `+0012.500000`): 12 x n bytes; `*lpKeepDiff` 0 gives every point's "
        "absolute value, nonzero the first value and then the differences as sent; `dwDataSize` gets the characters of the reply's data "
        "field (11 + 2 x (n - 1) to 11 x n)",
        "rapid", "`lpDataBlock`, `lpBuffer` or `lpKeepDiff`",
        "the reply was not a normal reply, its data field did not hold exactly n values (a difference of more than ten digits, a lone "
        "sign, a stray character), or its BCC or `**` did not match; `lpBuffer` is then undefined and `dwDataSize` unchanged",
        "11 x n + 110"));
    return docs;
}

}  // namespace reference
