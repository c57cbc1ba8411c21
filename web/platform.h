// What kvx7-web does differently on Linux and on Windows: one file each (platform_posix.cpp,
// platform_windows.cpp), so that main.cpp reads the same on both.
#ifndef KVX7_WEB_PLATFORM_H
#define KVX7_WEB_PLATFORM_H

#include <cstdint>
#include <string>
#include <vector>

namespace kvx7web::platform {

#ifdef _WIN32
using Socket = std::uintptr_t;  // Winsock's SOCKET
#else
using Socket = int;
#endif

// From here on the requests to stop (SIGINT and SIGTERM; on Windows Ctrl-C, Ctrl-Break and
// closing the console window) wait for WaitForStop. Called before any other thread starts.
void HoldStopRequests();
// Returns when a request to stop came, or after EndWaitForStop.
void WaitForStop();
// Ends WaitForStop when the server ended by itself.
void EndWaitForStop();

// The machine's name (gethostname; on Windows, where Winsock gives none, COMPUTERNAME); empty
// when it has none. Each caller has its own stand-in for an empty one.
std::string HostName();

// Every address of the machine's interfaces as a Host header names it, IPv6 in brackets (the
// zone of a link-local one left out, as a browser leaves it out).
std::vector<std::string> OwnAddresses();

// Many connections need many descriptors: the soft limit raised to the hard one (Linux).
void RaiseDescriptorLimit();

// The listening socket's options: the port held by this program alone (a second instance on
// it fails to listen instead of sharing the connections), and the send buffer that accepted
// connections take from it.
void ListeningOptions(Socket socket, int sendBufferBytes);

void SetVariable(const char* name, const std::string& value);

// Opens the address in the person's default browser without waiting for it; the reason when
// no browser could be started.
std::string OpenInBrowser(const std::string& url);

}  // namespace kvx7web::platform

#endif  // KVX7_WEB_PLATFORM_H
