// kvx7-sim: one virtual controller (the controller model) served on a pseudo-terminal whose
// path it prints, or on a serial device it is given. Point a host program at it through the
// driver's FTD2XX_PORTS (SERIAL=PATH). Ends cleanly on SIGINT and SIGTERM. Exit codes and
// messages ("kvx7-sim: ..." on stderr) are those of kvx7ctl.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "controller_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvx7::model::Fault;

// The exit codes of kvx7ctl, those that apply to a simulator.
enum ExitCode : int {
    kExitSuccess = 0,
    kExitUsage = 1,      // bad arguments or values
    kExitNoDevice = 2,   // the pseudo-terminal or the serial device cannot be opened
    kExitFileError = 4,  // the memories file cannot be read or written, or is not one
};

constexpr const char* kFooter =
    "Exit codes:\n"
    "  0  stopped by SIGINT or SIGTERM\n"
    "  1  usage error: bad arguments or values\n"
    "  2  the pseudo-terminal or the serial device cannot be opened\n"
    "  4  file error: the --memories file cannot be read or written, or holds no setting memories";

void Complain(const std::string& message) { std::fprintf(stderr, "kvx7-sim: %s\n", message.c_str()); }

// The file the setting memories are kept in. It is written whole after every change the
// controller keeps across power-off: into a temporary file beside it, which then takes its
// name, so that the file holds the old text or the new one whenever the simulator is killed.
class MemoriesFile {
public:
    explicit MemoriesFile(std::string path) : path_(std::move(path)) {}

    // Makes sure the file can be written, creating it (empty) when it is missing, and reads
    // what it holds. Returns the problem, or "" when all is well.
    std::string Open(std::string& text) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            return Problem(std::strerror(errno));
        }
        struct stat status {};
        std::string problem;
        if (::fstat(fd, &status) != 0) {
            problem = std::strerror(errno);
        } else if (!S_ISREG(status.st_mode)) {
            problem = "not a regular file";
        }
        mode_ = status.st_mode & 07777;
        char block[4096];
        for (ssize_t n = 1; problem.empty() && n != 0;) {
            n = ::read(fd, block, sizeof block);
            if (n > 0) {
                text.append(block, static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EINTR) {
                problem = std::strerror(errno);
            }
        }
        ::close(fd);
        if (!problem.empty()) {
            return Problem(problem);
        }
        // Write where the file really is, so that a symbolic link stays one.
        if (char* real = ::realpath(path_.c_str(), nullptr); real != nullptr) {
            target_ = real;
            std::free(real);
        } else {
            return Problem(std::strerror(errno));
        }
        return {};
    }

    // Writes the text in place of what the file holds. Returns the problem, or "".
    std::string Save(const std::string& text) const {
        std::string temporary = target_ + ".XXXXXX";
        const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) {
            return Problem(std::string("cannot write beside it: ") + std::strerror(errno));
        }
        std::string problem;
        for (std::size_t written = 0; problem.empty() && written < text.size();) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            } else if (n < 0 && errno != EINTR) {
                problem = std::strerror(errno);
            }
        }
        if (problem.empty() && (::fchmod(fd, mode_) != 0 || ::fsync(fd) != 0)) {
            problem = std::strerror(errno);
        }
        if (::close(fd) != 0 && problem.empty()) {
            problem = std::strerror(errno);
        }
        if (problem.empty() && ::rename(temporary.c_str(), target_.c_str()) != 0) {
            problem = std::strerror(errno);
        }
        if (!problem.empty()) {
            ::unlink(temporary.c_str());
            return Problem(problem);
        }
        return {};
    }

private:
    std::string Problem(const std::string& reason) const { return "--memories " + path_ + ": " + reason; }

    std::string path_;    // as given, for messages
    std::string target_;  // the file itself, links resolved
    mode_t mode_ = 0644;
};

volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

void OnStopSignal(int) {
    stopRequested = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
}

bool MakeRaw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

struct Line {
    int fd = -1;        // what the simulator reads requests from and writes replies to
    int keepOpen = -1;  // a pseudo-terminal's own slave side, so that clients may come and go
    std::string path;
};

bool OpenPseudoTerminal(Line& line) {
    line.fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (line.fd < 0 || ::grantpt(line.fd) != 0 || ::unlockpt(line.fd) != 0) {
        return false;
    }
    const char* name = ::ptsname(line.fd);
    if (name == nullptr) {
        return false;
    }
    line.path = name;
    line.keepOpen = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    return line.keepOpen >= 0 && MakeRaw(line.keepOpen) && ::fcntl(line.fd, F_SETFL, O_NONBLOCK) == 0;
}

bool OpenDevice(Line& line, const std::string& path, uint32_t baud) {
    line.fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    line.path = path;
    if (line.fd < 0 || !MakeRaw(line.fd)) {
        return false;
    }
    termios settings{};
    ::tcgetattr(line.fd, &settings);
    const speed_t speed = baud == 921600 ? B921600 : baud == 115200 ? B115200 : baud == 9600 ? B9600 : B921600;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return ::tcsetattr(line.fd, TCSANOW, &settings) == 0;
}

// Writes a reply, at the wire rate when pacing. False when the line is gone or a stop came.
bool SendReply(int fd, const std::string& reply, bool pacing, uint32_t baud) {
    const auto start = Clock::now();
    const double bytesPerSecond = baud / 10.0;
    std::size_t sent = 0;
    while (sent < reply.size() && stopRequested == 0) {
        std::size_t allowed = reply.size();
        if (pacing) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            allowed = std::min(reply.size(), static_cast<std::size_t>(elapsed * bytesPerSecond) + 1);
            if (allowed <= sent) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
        }
        const ssize_t n = ::write(fd, reply.data() + sent, allowed - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pollfd waiting{fd, POLLOUT, 0};
            ::poll(&waiting, 1, 50);
        }
    }
    return true;
}

uint32_t FaultKinds(const std::string& names) {
    uint32_t kinds = 0;
    std::stringstream list(names);
    std::string name;
    while (std::getline(list, name, '+')) {
        const Fault fault = name == "bcc" ? Fault::CorruptBcc : name == "drop" ? Fault::Drop : name == "cut" ? Fault::Cut
                          : name == "silent" ? Fault::Silent : name == "garbage" ? Fault::Garbage : name == "error" ? Fault::ErrorReply
                          : Fault::None;
        if (fault == Fault::None) {
            throw CLI::ValidationError("--faults", "unknown fault kind '" + name + "'");
        }
        kinds |= 1u << static_cast<unsigned>(fault);
    }
    return kinds;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves one virtual KVX7 controller on a pseudo-terminal (or a serial device).", "kvx7-sim"};
    app.set_version_flag("--version", "kvx7-sim 2.30.2.2");
    app.footer(kFooter);
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return "kvx7-sim: " + std::string(error.what()) + "\nRun with --help for more information.\n";
    });
    std::string device;
    std::string serial = "SIM00001";
    std::string memories;
    std::string faults;
    kvx7::model::ControllerOptions controllerOptions;
    kvx7::model::FaultOptions faultOptions;
    bool pacing = false;
    uint32_t baud = 921600;
    app.add_option("--device", device, "serve on this serial device instead of a new pseudo-terminal");
    app.add_option("--serial", serial, "serial number to print in the ready line")->check(CLI::TypeValidator<std::string>());
    app.add_option("--seed", controllerOptions.seed, "seed of the outputs' signal")->capture_default_str();
    app.add_flag("--pacing", pacing, "send each reply at its wire time at the baud rate");
    app.add_option("--baud", baud, "baud rate for pacing and for a serial device")->check(CLI::Range(300u, 3000000u))->capture_default_str();
    app.add_option("--faults", faults, "fault kinds to inject: bcc, drop, cut, silent, garbage, error, joined by '+'");
    app.add_option("--every", faultOptions.every, "inject a fault at every n-th exchange");
    app.add_option("--chance", faultOptions.probability, "inject a fault with this probability")->check(CLI::Range(0.0, 1.0));
    app.add_option("--silent", faultOptions.silentExchanges, "exchanges a silent fault lasts")->check(CLI::PositiveNumber);
    app.add_option("--fault-seed", faultOptions.seed, "seed of the fault injection");
    app.add_option("--memories", memories,
                   "keep the setting memories in this file across runs (created when missing, written after every save and "
                   "initialisation)");
    try {
        app.parse(argc, argv);
        faultOptions.kinds = faults.empty() ? 0 : FaultKinds(faults);
        if (faultOptions.kinds != 0 && faultOptions.every == 0 && faultOptions.probability == 0.0) {
            throw CLI::ValidationError("--faults", "needs --every or --chance");
        }
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
    }

    kvx7::model::SteadyClock clock;
    kvx7::model::Controller controller(controllerOptions, clock);
    kvx7::model::FaultInjector injector(faultOptions);
    MemoriesFile memoriesFile(memories);
    uint64_t keptOnFile = 0;  // the controller's KeptChanges() that the file holds
    if (!memories.empty()) {
        std::string text;
        std::string problem = memoriesFile.Open(text);
        if (problem.empty() && !text.empty() && !controller.LoadMemories(text)) {
            problem = "--memories " + memories + ": holds no setting memories this simulator can read";
        }
        // A new or empty file gets the memories at once; any other gets its own text back,
        // which shows now that the saves to come can replace it.
        if (problem.empty()) {
            problem = memoriesFile.Save(text.empty() ? controller.SaveMemories() : text);
        }
        if (!problem.empty()) {
            Complain(problem);
            return kExitFileError;
        }
        keptOnFile = controller.KeptChanges();
    }
    uint64_t keptTried = keptOnFile;  // a failed save is tried again at the next change and at the end

    if (::pipe(wakePipe) != 0) {
        Complain(std::string("pipe: ") + std::strerror(errno));
        return kExitNoDevice;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Line line;
    if (!(device.empty() ? OpenPseudoTerminal(line) : OpenDevice(line, device, baud))) {
        Complain(std::string("cannot open ") + (device.empty() ? "a pseudo-terminal" : device) + ": " + std::strerror(errno));
        return kExitNoDevice;
    }
    std::printf("kvx7-sim: %s ready on %s\n", serial.c_str(), line.path.c_str());
    std::fflush(stdout);

    std::string request;
    while (stopRequested == 0) {
        pollfd waiting[2] = {{line.fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 && errno != EINTR) {
            break;
        }
        if ((waiting[0].revents & POLLIN) == 0) {
            continue;
        }
        char block[4096];
        const ssize_t n = ::read(line.fd, block, sizeof block);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == EIO)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));  // EIO: no client on the pseudo-terminal yet
                continue;
            }
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            request += block[i];
            if (block[i] != '\r') {
                continue;
            }
            const bool bcc = request.size() >= 3 && request.compare(request.size() - 3, 2, "**") != 0;
            const std::string reply = injector.Apply(controller.Answer(request), bcc);
            request.clear();
            // Kept before the reply goes out, as a controller that answers once it has written
            // its memory: a host that saw the reply finds the change in the file.
            if (!memories.empty() && controller.KeptChanges() != keptTried) {
                keptTried = controller.KeptChanges();
                if (const std::string problem = memoriesFile.Save(controller.SaveMemories()); problem.empty()) {
                    keptOnFile = keptTried;
                } else {
                    Complain(problem);
                }
            }
            if (!reply.empty() && !SendReply(line.fd, reply, pacing, baud)) {
                stopRequested = 1;
                break;
            }
        }
    }

    int exitCode = kExitSuccess;
    if (!memories.empty() && controller.KeptChanges() != keptOnFile) {
        if (const std::string problem = memoriesFile.Save(controller.SaveMemories()); !problem.empty()) {
            Complain(problem + "; the last saved setting memories are lost");
            exitCode = kExitFileError;
        }
    }
    std::printf("kvx7-sim: stopped\n");
    return exitCode;
}
