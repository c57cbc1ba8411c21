// The driver's own lines on stderr: "ftd2xx: TEXT" for people, or, when the program sets
// FTD2XX_MESSAGES=json (one whose stderr must carry nothing but JSON, as kvx7ctl --json),
// one JSON object a line: {"warning": "ftd2xx: TEXT"}, and the frame trace's lines on stderr
// as {"trace": "LINE"}. The variable is read at each line, so it may be set after loading.
#ifndef FTD2XX_DRIVER_MESSAGES_H
#define FTD2XX_DRIVER_MESSAGES_H

#include <cstdio>
#include <string>
#include <string_view>

namespace ftd2xx {

bool JsonMessages();
// A warning of the driver, "ftd2xx: " put before it, on stderr.
void DriverWarning(std::string_view text);
// One line to a file (no line end in line): as it is, or as {"key": "line"} when it goes to
// stderr and messages are JSON.
void WriteLine(std::FILE* file, std::string_view key, std::string_view line);

}  // namespace ftd2xx

#endif  // FTD2XX_DRIVER_MESSAGES_H
