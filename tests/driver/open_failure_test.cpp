// Why an open failed, as the driver keeps it for FTD2XX_GetOpenFailure: the reason in the
// operating system's words and the hint that helps, per thread, cleared by the next open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "d2xx.h"
#include "open_failure.h"

#if defined(FTD2XX_SERIAL_PORTS)
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

// Makes opens fail in known ways and compares the text the driver keeps about each failure. A test
// lists its devices through an environment variable, opens one, and reads the text with
// OpenFailure before any further open replaces it. The variables belong to the whole process, so
// they are emptied again after use. The cases with real device files, locks and child processes
// are built just where FTD2XX_SERIAL_PORTS is defined.
extern "C" uint32_t FTD2XX_GetOpenFailure(char* text, uint32_t size);

namespace ftd2xx {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

void SetVariable(const std::string& name, const std::string& value) {
#if defined(_WIN32)
    // An empty value removes the variable here, while setenv below leaves it set but empty.
    _putenv((name + "=" + value).c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

// A text of 512 characters or more would come back cut and fail its comparison, so keep the
// expected texts shorter than the buffer.
std::string OpenFailure() {
    char text[512];
    FTD2XX_GetOpenFailure(text, sizeof text);
    return text;
}

#if defined(FTD2XX_SERIAL_PORTS)
// Serial devices are Linux's; the texts are its C library's.
struct Described {
    OpenStep step;
    int error;
    // Holds the device's group first, then the process that has it. Either may be empty, and the
    // message then leaves that part out or words the hint without it.
    DeviceFacts facts;
    const char* expected;
};

// The same error number can need different words: EACCES names the group when it is known. A
// failed lock and EBUSY from the open itself share one text. EIO has no hint and ends after the
// system's words.
TEST(OpenFailure, DescribesTheReasonWithItsHint) {
    const Described cases[] = {
        {OpenStep::Open, EACCES, {"dialout", ""},
         "/dev/ttyUSB0: Permission denied; add your user to group 'dialout' (then log in again), or give the device a "
         "udev rule with GROUP or MODE"},
        {OpenStep::Open, EACCES, {"", ""},
         "/dev/ttyUSB0: Permission denied; ask for access to the device, or give the device a udev rule with GROUP or MODE"},
        {OpenStep::Open, ENOENT, {}, "/dev/ttyUSB0: No such file or directory; the device has gone (unplugged, or its simulator ended)"},
        {OpenStep::Lock, EWOULDBLOCK, {"", "pid 42 (kvx7-sim)"},
         "/dev/ttyUSB0: in use by another program, pid 42 (kvx7-sim); end it, or open another controller"},
        {OpenStep::Lock, EWOULDBLOCK, {}, "/dev/ttyUSB0: in use by another program; end it, or open another controller"},
        {OpenStep::Open, EBUSY, {"", "pid 43 (kvx7ctl)"},
         "/dev/ttyUSB0: in use by another program, pid 43 (kvx7ctl); end it, or open another controller"},
        {OpenStep::Configure, ENOTTY, {}, "/dev/ttyUSB0: not a serial device (Inappropriate ioctl for device)"},
        {OpenStep::Open, EIO, {}, "/dev/ttyUSB0: Input/output error"},
    };
    for (const Described& c : cases) {
        EXPECT_EQ(DescribeOpenFailure("/dev/ttyUSB0", c.step, c.error, c.facts), c.expected);
    }
}
#endif

TEST(OpenFailure, CopiedCutToTheBufferWithItsFullLength) {
    SetOpenFailure("0123456789");
    // Filled with 'x' so that a missing terminator would show. Five bytes hold "0123" and the
    // zero, yet the result is 10, the full length without the terminator. A null buffer of size 0
    // asks for that length alone.
    char text[5] = {'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(FTD2XX_GetOpenFailure(text, sizeof text), 10u);
    EXPECT_STREQ(text, "0123");
    EXPECT_EQ(FTD2XX_GetOpenFailure(nullptr, 0), 10u);
}

TEST(OpenFailure, UnknownSerialNumberAndTheNextOpenClearsIt) {
    // Lists a single device, which is why the message for index 5 further down speaks of a list of
    // 1.
    SetVariable("FTD2XX_VIRTUAL", "OPENF1");
    FT_HANDLE handle = nullptr;
    char unknown[] = "NOSUCH1";
    EXPECT_EQ(FT_OpenEx(unknown, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(OpenFailure(), "no device with serial number 'NOSUCH1' is listed (see FTD2XX_VIRTUAL, FTD2XX_PORTS)");

    char known[] = "OPENF1";
    ASSERT_EQ(FT_OpenEx(known, FT_OPEN_BY_SERIAL_NUMBER, &handle), FT_OK);
    // Length 0 shows that the successful open dropped the text about NOSUCH1.
    EXPECT_EQ(FTD2XX_GetOpenFailure(nullptr, 0), 0u);
    FT_HANDLE second = nullptr;
    // The first handle must still be open here, as it is what makes this second open fail.
    EXPECT_EQ(FT_OpenEx(known, FT_OPEN_BY_SERIAL_NUMBER, &second), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(OpenFailure(), "OPENF1: already open in this process; close it first");
    EXPECT_EQ(FT_Close(handle), FT_OK);
    EXPECT_EQ(FT_Open(5, &second), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(OpenFailure(), "no device 5 in the list of 1");
    SetVariable("FTD2XX_VIRTUAL", "");
}

#if defined(FTD2XX_SERIAL_PORTS)
// Opens SERIAL as listed by FTD2XX_PORTS=SERIAL=path and gives the status.
FT_STATUS OpenPort(const std::string& path) {
    // Set right before the open, so that each call lists the path it was given.
    SetVariable("FTD2XX_PORTS", "PORTF1=" + path);
    FT_HANDLE handle = nullptr;
    char serial[] = "PORTF1";
    const FT_STATUS status = FT_OpenEx(serial, FT_OPEN_BY_SERIAL_NUMBER, &handle);
    // Closed at once, so that a port which did open is not still held when the next one is tried.
    if (status == FT_OK) {
        FT_Close(handle);
    }
    SetVariable("FTD2XX_PORTS", "");
    return status;
}

TEST(OpenFailure, PortsThatCannotServe) {
    // mkdtemp writes the name it chose over the six X characters, so this must be a writable
    // array.
    char directory[] = "/tmp/openfailXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/not-a-port";
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    // An ordinary file can be opened but refuses the terminal settings, so it fails a step later
    // than the two paths below. The missing path is reported as not found, the directory as not
    // opened.
    EXPECT_EQ(OpenPort(file), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(OpenFailure(), file + ": not a serial device (Inappropriate ioctl for device)");
    EXPECT_EQ(OpenPort(std::string(directory) + "/gone"), FT_DEVICE_NOT_FOUND);
    EXPECT_EQ(OpenFailure(), std::string(directory) + "/gone: No such file or directory; the device has gone (unplugged, or its simulator ended)");
    EXPECT_EQ(OpenPort(directory), FT_DEVICE_NOT_OPENED);
    EXPECT_EQ(OpenFailure(), std::string(directory) + ": Is a directory");
    // The file goes first, because rmdir removes empty folders alone.
    std::remove(file.c_str());
    rmdir(directory);
}

// A child that opens the port, locks it when told to, says so on a pipe and waits.
pid_t HoldPort(const std::string& path, bool lock) {
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
        // The lock is taken before the byte is written, so once the parent has read '1' the port
        // is already held. LOCK_NB makes a lock held elsewhere give '0' instead of a wait.
        const char held = fd >= 0 && (!lock || flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
        (void)!write(ready[1], &held, 1);
        // Keeps the descriptor open, and with it the lock, until the test kills the child; an
        // flock lock goes when its last descriptor is closed.
        pause();
        _exit(0);
    }
    char held = '0';
    // Blocks until the child has reported. A failed fork skips the read and gives -1.
    const bool told = child > 0 && read(ready[0], &held, 1) == 1;
    close(ready[0]);
    close(ready[1]);
    return told && held == '1' ? child : -1;
}

// The holder named is the process whose lock holds the port, not the first found with it open
// (a simulator keeps its own end open too): the one that merely has it open starts first.
TEST(OpenFailure, NamesTheProcessThatHoldsThePort) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt must both succeed before the other end can be opened by its path.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Copied into a string, because ptsname returns a buffer that its next call may overwrite.
    const std::string path = ptsname(master);
    const pid_t bystander = HoldPort(path, false);
    const pid_t holder = HoldPort(path, true);
    ASSERT_GT(bystander, 0);
    ASSERT_GT(holder, 0);

    EXPECT_EQ(OpenPort(path), FT_DEVICE_NOT_OPENED);
    // The " (" after the number makes the whole pid count, so 42 would not match 421, and leaves
    // the program's name open.
    EXPECT_THAT(OpenFailure(), StartsWith(path + ": in use by another program, pid " + std::to_string(holder) + " ("));
    EXPECT_THAT(OpenFailure(), HasSubstr("; end it, or open another controller"));

    for (const pid_t child : {bystander, holder}) {
        // The children sit in pause and never end by themselves; waitpid then reaps them so that
        // no zombies stay behind.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // Stays open until here, since closing it would hang up the terminal the children and the
    // driver open.
    close(master);
}
#endif

}  // namespace
}  // namespace ftd2xx
