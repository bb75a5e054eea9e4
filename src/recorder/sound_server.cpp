/*
 * Checks whether a sound server is listening where a Pulse client would look, by connecting and
 * sending nothing. SoundServerAnswers picks the addresses: each whitespace-separated entry of
 * PULSE_SERVER, or, when that is unset or empty, the user's runtime socket and then the system
 * socket. EntryAnswers strips a braced prefix and sends each entry either to the Unix-socket probe
 * or to the network probe. The network probe resolves host and port and tries each resolved
 * address with a non-blocking connect, waiting at most a second on each. Every probe opens and
 * closes its own socket, and no state is kept between calls.
 */
#include "recorder/sound_server.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Port used when a network entry names none, so "box" is probed as box:4713.
constexpr const char* DefaultPort = "4713";
constexpr int NetworkTimeoutMs = 1000;

// An unset variable and an empty one both give "", so callers only test empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool UnixSocketAnswers(const std::string& path)
{
    sockaddr_un address {};
    // sun_path must hold the path and its terminating NUL, so a path as long as the array itself
    // is refused rather than left unterminated.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    // Copies size()+1 bytes so the NUL comes along; the size check above guarantees it fits.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A blocking connect is enough here: a missing file, or a socket nobody listens on, fails at
    // once.
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return answers;
}

// A connection of the non-blocking socket fd that is neither refused nor
// silent within the timeout.
bool ConnectsWithin(int fd, const addrinfo& address)
{
    // The connect can finish immediately, for example on a loopback address.
    if (connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return true;
    // Any error other than "in progress", such as refused or unreachable, is final.
    if (errno != EINPROGRESS)
        return false;
    pollfd waiting { fd, POLLOUT, 0 };
    // Zero means the second ran out and a negative value is a poll error; both count as no answer.
    if (poll(&waiting, 1, NetworkTimeoutMs) != 1)
        return false;
    int error = 0;
    socklen_t size = sizeof(error);
    // Writability only says the attempt is over; SO_ERROR tells whether it ended connected or
    // failed.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool NetworkServerAnswers(const std::string& hostAndPort)
{
    std::string host = hostAndPort;
    std::string port = DefaultPort;
    // Bracketed IPv6: "[::1]:4713" gives host "::1" and port "4713", while "[::1]" keeps the
    // default port.
    if (host.starts_with("[")) {
        const std::size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        // Only a colon directly after the bracket starts a port; anything else after the bracket
        // is dropped.
        if (host.size() > close + 1 && host[close + 1] == ':')
            port = host.substr(close + 2);
        host = host.substr(1, close - 1);
    } else if (const std::size_t colon = host.find(':');
               colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
        // Reached only with exactly one colon ("box:4800"); two or more mean a bare IPv6 address,
        // which is kept whole with the default port.
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host, as from "[]" or ":4713", is refused before resolving.
    if (host.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return false;
    // Frees the resolved list on every return from the loop below.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // Non-blocking so ConnectsWithin can bound the wait; each address gets its own second, so
        // a host with several addresses can take longer in total.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const bool answers = ConnectsWithin(fd, *a);
        close(fd);
        if (answers)
            return true;
    }
    return false;
}

bool EntryAnswers(std::string entry)
{
    // Everything up to the first "}" is dropped; an unclosed brace makes the entry fail.
    if (entry.starts_with("{")) {
        const std::size_t close = entry.find('}');
        if (close == std::string::npos)
            return false;
        entry.erase(0, close + 1);
    }
    if (entry.starts_with("unix:"))
        return UnixSocketAnswers(entry.substr(5));
    if (entry.starts_with("/"))
        return UnixSocketAnswers(entry);
    // Only the prefix is removed; the rest is parsed as host[:port] whichever family the prefix
    // names.
    for (const char* prefix : { "tcp:", "tcp4:", "tcp6:" }) {
        if (entry.starts_with(prefix))
            return NetworkServerAnswers(entry.substr(std::strlen(prefix)));
    }
    // With no recognised prefix the entry is treated as host[:port].
    return NetworkServerAnswers(entry);
}

} // namespace

bool SoundServerAnswers()
{
    // Once PULSE_SERVER holds anything, only its entries are tried, and the sockets below are
    // never probed.
    if (const std::string servers = Env("PULSE_SERVER"); !servers.empty()) {
        std::istringstream entries(servers);
        // Entries are tried in order, and the first that answers ends the search.
        for (std::string entry; entries >> entry;) {
            if (EntryAnswers(entry))
                return true;
        }
        return false;
    }
    // If XDG_RUNTIME_DIR is unset or its socket is silent, the system-wide socket is tried next.
    if (const std::string runtime = Env("XDG_RUNTIME_DIR");
        !runtime.empty() && UnixSocketAnswers(runtime + "/pulse/native"))
        return true;
    return UnixSocketAnswers("/var/run/pulse/native");
}
