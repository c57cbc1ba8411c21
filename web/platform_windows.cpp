// Windows: the console's control events, GetAdaptersAddresses, and the shell for the browser.
#include "platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace kvx7web::platform {

namespace {

std::mutex stopMutex;
std::condition_variable stopChanged;
bool stopRequested = false;

void RequestStop() {
    {
        const std::lock_guard<std::mutex> lock(stopMutex);
        stopRequested = true;
    }
    stopChanged.notify_all();
}

// Runs on a thread the system starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        RequestStop();
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // The system ends the process as soon as this returns (or a few seconds later): it
        // waits here while main stops the server and returns, which ends the process cleanly.
        RequestStop();
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void HoldStopRequests() {
    // A program started in a new process group has Ctrl-C switched off: on again.
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void WaitForStop() {
    std::unique_lock<std::mutex> lock(stopMutex);
    stopChanged.wait(lock, [] { return stopRequested; });
}

void EndWaitForStop() { RequestStop(); }

std::string HostName() {
    // Winsock is started by the HTTP library before main.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') {
        return name;
    }
    const char* computer = std::getenv("COMPUTERNAME");
    return computer != nullptr ? computer : "";
}

std::vector<std::string> OwnAddresses() {
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER, nullptr,
                                        reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return {};
    }
    std::vector<std::string> addresses;
    for (const auto* adapter = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr; adapter = adapter->Next) {
        for (const IP_ADAPTER_UNICAST_ADDRESS* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
            const sockaddr* socketAddress = unicast->Address.lpSockaddr;
            char text[INET6_ADDRSTRLEN] = {};
            std::string address;
            if (socketAddress->sa_family == AF_INET) {
                const auto* ip = reinterpret_cast<const sockaddr_in*>(socketAddress);
                if (::inet_ntop(AF_INET, &ip->sin_addr, text, sizeof text) != nullptr) {
                    address = text;
                }
            } else if (socketAddress->sa_family == AF_INET6) {
                const auto* ip = reinterpret_cast<const sockaddr_in6*>(socketAddress);
                if (::inet_ntop(AF_INET6, &ip->sin6_addr, text, sizeof text) != nullptr) {
                    address = "[" + std::string(text) + "]";
                }
            }
            if (!address.empty() && std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
                addresses.push_back(address);
            }
        }
    }
    return addresses;
}

// Sockets are no descriptors counted against a limit here.
void RaiseDescriptorLimit() {}

// Windows' SO_REUSEADDR would let another program take the port while this one listens;
// SO_EXCLUSIVEADDRUSE keeps it.
void ListeningOptions(Socket socket, int sendBufferBytes) {
    const BOOL yes = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBufferBytes), sizeof sendBufferBytes);
}

void SetVariable(const char* name, const std::string& value) { ::_putenv_s(name, value.c_str()); }

std::string OpenInBrowser(const std::string& url) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, url.c_str(), -1, wide.data(), length);
    // The shell may hand the address on through COM.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto started = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    if (started <= 32) {
        return "the shell could not open it (error " + std::to_string(started) + ")";
    }
    return {};
}

}  // namespace kvx7web::platform
