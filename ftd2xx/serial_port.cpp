/*
 * Runs a Linux serial device as a Port backend, on a non-blocking descriptor with poll doing the
 * waiting. Open claims the device, puts it in raw mode and returns a port that owns the
 * descriptor; each refusal goes through Refuse, which records the reason for the thread. Received
 * bytes go from Fill into queue_, and Read hands them out from queueOffset_ on. Once gone_ is set
 * it stays set, and the device is not used again except to be closed.
 */
#include "serial_port.h"

#include "driver_messages.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "frame_trace.h"
#include "open_failure.h"

namespace ftd2xx {
namespace {

using Clock = std::chrono::steady_clock;

// The most bytes one Fill takes from the device.
constexpr std::size_t kReadBlock = 4096;

// B0 stands for a rate that is not in the table. In termios it means hang up, so a caller must
// reject it before setting a speed.
speed_t BaudConstant(uint32_t baudRate) {
    switch (baudRate) {
    case 300: return B300;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 2000000: return B2000000;
    case 3000000: return B3000000;
    default: return B0;
    }
}

// Never negative, because poll takes a negative timeout as waiting without end. Fractions of a
// millisecond are dropped, so the last one already counts as 0.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The group that owns the device node, for the hint on a refused permission.
std::string OwningGroup(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return {};
    }
    const group* owner = ::getgrgid(info.st_gid);
    // A group without a name is given by its number.
    return owner != nullptr ? owner->gr_name : std::to_string(info.st_gid);
}

// "pid N (name)", or "this process".
std::string DescribeProcess(const std::string& pid) {
    if (pid == std::to_string(::getpid())) {
        return "this process";
    }
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    // The process may have ended meanwhile; the name then stays empty and only the pid is shown.
    std::getline(comm, name);
    return "pid " + pid + (name.empty() ? "" : " (" + name + ")");
}

// The process whose lock holds the device, from /proc/locks: lines such as
// "3: FLOCK  ADVISORY  WRITE 4037 00:19:3 0 EOF" (device numbers in hex, then the inode);
// lines of waiters ("3: -> FLOCK ...") are passed over.
std::string LockHolderOf(const std::string& path) {
    struct stat node {};
    if (::stat(path.c_str(), &node) != 0) {
        return {};
    }
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        char id[16] = {};
        char kind[16] = {};
        char mode[16] = {};
        char access[16] = {};
        long long pid = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long long inode = 0;
        // All eight fields must convert, and the widths of 15 leave room for the NUL. Device and
        // inode are compared rather than the path, so a lock taken through another name of the
        // same node is found too.
        if (std::sscanf(line.c_str(), "%15s %15s %15s %15s %lld %x:%x:%llu", id, kind, mode, access, &pid, &major, &minor, &inode) == 8 &&
            std::strcmp(kind, "->") != 0 && pid > 0 && major == ::major(node.st_dev) && minor == ::minor(node.st_dev) &&
            inode == node.st_ino) {
            return DescribeProcess(std::to_string(pid));
        }
    }
    return {};
}

// A process that has the device open, found through /proc (only those this user may see):
// the one whose lock holds it, else the first found with it open.
std::string HolderOf(const std::string& path) {
    if (std::string locker = LockHolderOf(path); !locker.empty()) {
        return locker;
    }
    char resolved[PATH_MAX];
    // The links under /proc/PID/fd name the real file, so a symbolic link given as the path must
    // be resolved before comparing.
    if (::realpath(path.c_str(), resolved) == nullptr) {
        return {};
    }
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) {
        return {};
    }
    std::string holder;
    while (holder.empty()) {
        const dirent* process = ::readdir(processes);
        if (process == nullptr) {
            break;
        }
        const std::string pid = process->d_name;
        // Only the all-digit entries of /proc are processes.
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const std::string fds = "/proc/" + pid + "/fd";
        DIR* open = ::opendir(fds.c_str());
        // The process has ended or belongs to another user.
        if (open == nullptr) {
            continue;
        }
        while (const dirent* fd = ::readdir(open)) {
            char target[PATH_MAX];
            // readlink adds no NUL, so the target is compared by its length. The "." and ".."
            // entries are no links and fail here.
            const ssize_t n = ::readlink((fds + "/" + fd->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)) == resolved) {
                holder = DescribeProcess(pid);
                break;
            }
        }
        ::closedir(open);
    }
    ::closedir(processes);
    return holder;
}

// Records why the open failed and gives the status that stands for it.
FT_STATUS Refuse(const std::string& path, OpenStep step, int error) {
    DeviceFacts facts;
    if (error == EACCES || error == EPERM) {
        facts.group = OwningGroup(path);
    } else if (step == OpenStep::Lock || (step == OpenStep::Open && error == EBUSY)) {
        facts.holder = HolderOf(path);
    }
    SetOpenFailure(DescribeOpenFailure(path, step, error, facts));
    // Only a path that does not exist counts as not found; every other failure means the device is
    // there but could not be opened.
    return step == OpenStep::Open && error == ENOENT ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
}

}  // namespace

// Opens without waiting for a carrier (O_NONBLOCK), without making the device the controlling
// terminal (O_NOCTTY), and without passing the descriptor, and the lock with it, to programs this
// one starts (O_CLOEXEC). The lock comes before any change to the terminal, so a refused open
// leaves the present owner's settings and exclusive flag alone.
std::unique_ptr<SerialPort> SerialPort::Open(const std::string& serial, const std::string& path, FT_STATUS& status) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        status = Refuse(path, OpenStep::Open, errno);
        return nullptr;
    }
    // One owner at a time, among processes as within this one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Kept at once, because close may change errno.
        const int error = errno;
        ::close(fd);
        status = Refuse(path, OpenStep::Lock, error);
        return nullptr;
    }
    // Exclusive while open: the flag stays on the terminal after the last close of this end (a
    // pseudo-terminal lives on while its other end is open), so it is cleared again on close,
    // or every later open by a user without root is refused.
    ::ioctl(fd, TIOCEXCL);
    termios settings{};
    // The first call that needs a real terminal, so a path of another kind is refused here. The
    // exclusive flag is taken back before the close, as in the destructor.
    if (::tcgetattr(fd, &settings) != 0) {
        const int error = errno;
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        status = Refuse(path, OpenStep::Configure, error);
        return nullptr;
    }
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines, and CREAD turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    // With both at 0 a read returns at once with what is there; the waiting is left to poll.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    ::tcsetattr(fd, TCSANOW, &settings);
    ::tcflush(fd, TCIOFLUSH);
    // From here the port owns fd, and its destructor undoes the flag and the lock; until here each
    // failure had to close fd by hand.
    std::unique_ptr<SerialPort> port(new SerialPort(serial, path, fd));
    port->RequestLowLatency();
    status = FT_OK;
    return port;
}

SerialPort::SerialPort(std::string serial, std::string path, int fd) : serial_(std::move(serial)), path_(std::move(path)), fd_(fd) {}

// The flag can be cleared only while the descriptor is open. The close then releases the lock, so
// the next owner finds the flag already gone.
SerialPort::~SerialPort() {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

void SerialPort::RequestLowLatency() {
    // An adapter holds back a part-filled packet until its latency timer runs out (16 ms by
    // default); asking for low latency lowers it to 1 ms where the kernel driver allows.
    serial_struct info{};
    // The present settings are read first so that only the one flag changes. A device that refuses
    // is still used, only with slower replies.
    if (::ioctl(fd_, TIOCGSERIAL, &info) == 0) {
        info.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd_, TIOCSSERIAL, &info);
    }
    // "/dev/ttyUSB0" gives "ttyUSB0". Without a slash rfind returns npos, and npos + 1 is 0, so
    // the whole path is the name.
    const std::string name = path_.substr(path_.rfind('/') + 1);
    std::ifstream timer("/sys/class/tty/" + name + "/device/latency_timer");
    int milliseconds = 0;
    // Read after the request above, so the warning appears only if the timer is still long.
    // Devices without this file give no number and no warning.
    if (timer >> milliseconds && milliseconds > 1) {
        DriverWarning(serial_ + " (" + path_ + "): latency timer is " + std::to_string(milliseconds) +
                      " ms; each reply waits that long. Set it to 1 (see the README: udev rule for latency_timer)");
    }
}

// Waits up to timeoutMs for input and moves at most one block into queue_. True means the device
// still works, not that bytes came; the caller must look at the queue.
bool SerialPort::Fill(int timeoutMs) {
    if (gone_) {
        return false;
    }
    pollfd waiting{fd_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, timeoutMs);
    if (ready < 0) {
        // A signal cut the wait short; the caller works out the remaining time and tries again.
        return errno == EINTR;
    }
    if (ready == 0) {
        return true;  // nothing within the time
    }
    // A hang-up with POLLIN still set leaves bytes to fetch, so the device counts as gone only
    // when there is nothing to read.
    if ((waiting.revents & POLLIN) == 0 && (waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        gone_ = true;
        return false;
    }
    // Storage is reused once everything has been handed out; until then new bytes are appended
    // behind the unread ones.
    if (queueOffset_ == queue_.size()) {
        queue_.clear();
        queueOffset_ = 0;
    }
    char block[kReadBlock];
    // Must come after poll has reported input: with VMIN at 0 a read on a quiet line may return 0,
    // which is taken below for the end of the device.
    const ssize_t n = ::read(fd_, block, sizeof block);
    if (n > 0) {
        // Traced as it arrives, so one reply may fill several trace lines, whatever sizes Read is
        // asked for.
        TraceFrame(serial_, "reply", {block, static_cast<std::size_t>(n)});
        queue_.append(block, static_cast<std::size_t>(n));
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    gone_ = true;  // end of file or an I/O error: the device is no more
    return false;
}

// Queued bytes are served first, even after the device has gone, as long as they cover count. On
// an I/O error received is 0 and the bytes already queued stay there.
FT_STATUS SerialPort::Read(char* buffer, uint32_t count, uint32_t& received) {
    received = 0;
    const auto deadline = Clock::now() + std::chrono::milliseconds(readTimeoutMs_);
    while (queue_.size() - queueOffset_ < count) {
        const int wait = RemainingMs(deadline);
        if (!Fill(wait)) {
            return FT_IO_ERROR;
        }
        // Tested after Fill, so a timeout of 0 still takes what has already arrived. For count 10
        // with 4 queued and 3 more coming in time, the last look at the deadline finds nothing and
        // 7 are returned with FT_OK.
        if (wait == 0) {
            break;
        }
    }
    const std::size_t n = std::min<std::size_t>(count, queue_.size() - queueOffset_);
    std::memcpy(buffer, queue_.data() + queueOffset_, n);
    queueOffset_ += n;
    received = static_cast<uint32_t>(n);
    return FT_OK;
}

// Writes first and waits only when the kernel takes no more. A timeout gives FT_OK with written
// below count, so the caller must compare the two.
FT_STATUS SerialPort::Write(const char* bytes, uint32_t count, uint32_t& written) {
    written = 0;
    if (gone_) {
        return FT_IO_ERROR;
    }
    // Shows the whole request before it is sent, including bytes that may not go out in time.
    TraceFrame(serial_, "request", {bytes, count});
    const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
    while (written < count) {
        const ssize_t n = ::write(fd_, bytes + written, count - written);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            gone_ = true;
            return FT_IO_ERROR;
        }
        pollfd waiting{fd_, POLLOUT, 0};
        const int wait = RemainingMs(deadline);
        if (wait == 0 || ::poll(&waiting, 1, wait) <= 0) {
            break;  // the write timeout passed: report what went out
        }
        if ((waiting.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (waiting.revents & POLLOUT) == 0) {
            gone_ = true;
            return FT_IO_ERROR;
        }
    }
    return FT_OK;
}

FT_STATUS SerialPort::Purge(uint32_t mask) {
    TraceFrame(serial_, "purge", (mask & FT_PURGE_RX) && (mask & FT_PURGE_TX) ? "rx tx" : (mask & FT_PURGE_RX) ? "rx" : "tx");
    if (gone_) {
        return FT_IO_ERROR;
    }
    // Both places must be emptied, the driver's queue and the kernel's, or bytes of an earlier
    // reply would be read as the start of the next.
    if ((mask & FT_PURGE_RX) != 0) {
        queue_.clear();
        queueOffset_ = 0;
        ::tcflush(fd_, TCIFLUSH);
    }
    if ((mask & FT_PURGE_TX) != 0) {
        ::tcflush(fd_, TCOFLUSH);
    }
    return FT_OK;
}

// The values apply from the next Read or Write, each of which sets its own deadline from them.
FT_STATUS SerialPort::SetTimeouts(uint32_t readMs, uint32_t writeMs) {
    readTimeoutMs_ = readMs;
    writeTimeoutMs_ = writeMs;
    return gone_ ? FT_IO_ERROR : FT_OK;
}

FT_STATUS SerialPort::SetBaudRate(uint32_t baudRate) {
    const speed_t speed = BaudConstant(baudRate);
    if (speed == B0) {
        return kInvalidBaudRate;
    }
    // Starts from the present settings, so data bits, stop bits and parity stay as they were.
    termios settings{};
    if (gone_ || ::tcgetattr(fd_, &settings) != 0) {
        return FT_IO_ERROR;
    }
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return ::tcsetattr(fd_, TCSANOW, &settings) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::SetDataCharacteristics(unsigned char wordLength, unsigned char stopBits, unsigned char parity) {
    if (!ValidDataCharacteristics(wordLength, stopBits, parity)) {
        return FT_INVALID_PARAMETER;
    }
    termios settings{};
    if (gone_ || ::tcgetattr(fd_, &settings) != 0) {
        return FT_IO_ERROR;
    }
    // All size, stop and parity bits are cleared first; otherwise a change from mark to even would
    // keep PARODD and CMSPAR.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_cflag |= wordLength == 7 ? CS7 : CS8;
    // 0 means one stop bit, which is CSTOPB left clear.
    if (stopBits == 2) {
        settings.c_cflag |= CSTOPB;
    }
    // Parity: 0 none, 1 odd, 2 even, 3 mark, 4 space.
    switch (parity) {
    case 1: settings.c_cflag |= PARENB | PARODD; break;
    case 2: settings.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case 3: settings.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: settings.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    return ::tcsetattr(fd_, TCSANOW, &settings) == 0 ? FT_OK : FT_IO_ERROR;
}

FT_STATUS SerialPort::GetStatus(uint32_t& receiveQueue, uint32_t& transmitQueue, uint32_t& events) {
    if (gone_) {
        return FT_IO_ERROR;
    }
    // The zeros stand if an ioctl fails, so that queue then counts as empty.
    int waiting = 0;
    int sending = 0;
    ::ioctl(fd_, FIONREAD, &waiting);
    ::ioctl(fd_, TIOCOUTQ, &sending);
    // Bytes not yet handed out plus those still in the kernel: a queue_ of 10 with offset 4 and 5
    // waiting give 11. Nothing is moved by asking.
    receiveQueue = static_cast<uint32_t>(queue_.size() - queueOffset_) + static_cast<uint32_t>(waiting > 0 ? waiting : 0);
    transmitQueue = static_cast<uint32_t>(sending > 0 ? sending : 0);
    // No events are tracked for serial devices, so this is always 0.
    events = 0;
    return FT_OK;
}

}  // namespace ftd2xx
