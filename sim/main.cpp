// kvx7-sim: one virtual controller (the controller model) served on a pseudo-terminal whose
// path it prints, or on a serial device it is given. Point a host program at it through the
// driver's FTD2XX_PORTS (SERIAL=PATH). Ends cleanly on SIGINT and SIGTERM.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "controller_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using kvx7::model::Fault;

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
    CLI::App app{"Serves one virtual KVX7 controller on a pseudo-terminal (or a serial device)."};
    app.set_version_flag("--version", "kvx7-sim 2.30.2.2");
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
    app.add_option("--memories", memories, "keep the setting memories in this file across runs");
    try {
        app.parse(argc, argv);
        faultOptions.kinds = faults.empty() ? 0 : FaultKinds(faults);
        if (faultOptions.kinds != 0 && faultOptions.every == 0 && faultOptions.probability == 0.0) {
            throw CLI::ValidationError("--faults", "needs --every or --chance");
        }
    } catch (const CLI::ParseError& error) {
        return app.exit(error);
    }

    kvx7::model::SteadyClock clock;
    kvx7::model::Controller controller(controllerOptions, clock);
    kvx7::model::FaultInjector injector(faultOptions);
    if (!memories.empty()) {
        std::ifstream saved(memories);
        if (saved) {
            std::stringstream text;
            text << saved.rdbuf();
            if (!controller.LoadMemories(text.str())) {
                std::fprintf(stderr, "kvx7-sim: %s holds no setting memories this simulator can read\n", memories.c_str());
                return 2;
            }
        }
    }

    if (::pipe(wakePipe) != 0) {
        std::perror("kvx7-sim: pipe");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Line line;
    if (!(device.empty() ? OpenPseudoTerminal(line) : OpenDevice(line, device, baud))) {
        std::fprintf(stderr, "kvx7-sim: cannot open %s: %s\n", device.empty() ? "a pseudo-terminal" : device.c_str(), std::strerror(errno));
        return 2;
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
            if (!reply.empty() && !SendReply(line.fd, reply, pacing, baud)) {
                stopRequested = 1;
                break;
            }
        }
    }

    if (!memories.empty()) {
        std::ofstream saved(memories, std::ios::trunc);
        saved << controller.SaveMemories();
        if (!saved) {
            std::fprintf(stderr, "kvx7-sim: cannot save the setting memories to %s\n", memories.c_str());
        }
    }
    std::printf("kvx7-sim: stopped\n");
    return 0;
}
