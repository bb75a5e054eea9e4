/*
 * Tests SoundServerAnswers against real sockets. Helpers open a listening Unix socket at a path,
 * and loopback TCP sockets on free ports, some listening and some only bound; OpenSockets holds
 * them all and closes them when the test ends. Each case sets PULSE_SERVER through ScopedEnv, so
 * every check sees one address list. The second test instead points XDG_RUNTIME_DIR at a folder
 * holding pulse/native.
 */
#include "recorder/sound_server.h"

#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace zvtest;

namespace {

// The test's sockets, open until it ends.
class OpenSockets {
public:
    OpenSockets() = default;
    OpenSockets(const OpenSockets&) = delete;
    OpenSockets& operator=(const OpenSockets&) = delete;
    // Closing only here keeps every listener up across all cases and releases the descriptors even
    // when an expectation fails.
    ~OpenSockets()
    {
        for (const int fd : m_fds)
            close(fd);
    }

    int open(int domain)
    {
        // A failed socket throws instead of returning -1, and only a valid descriptor is recorded
        // for closing.
        const int fd = socket(domain, SOCK_STREAM, 0);
        if (fd < 0)
            throw std::runtime_error("cannot make a socket");
        m_fds.push_back(fd);
        return fd;
    }

private:
    std::vector<int> m_fds;
};

// A socket that takes connections, as a server's would; nobody answers them.
void ListenOnUnixSocket(OpenSockets& sockets, const std::string& path)
{
    const int fd = sockets.open(AF_UNIX);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds; the zero-initialised address keeps the
    // last byte as the terminator, so longer paths are cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // Nothing calls accept: with a backlog of 4, a client's connect still completes, which is all
    // the check needs.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 4) != 0)
        throw std::runtime_error("cannot listen on " + path);
}

// The free port of a loopback TCP socket that takes connections when
// listening.
int LoopbackPort(OpenSockets& sockets, bool listening)
{
    const int fd = sockets.open(AF_INET);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    // The zero-initialised port makes bind pick a free one, and getsockname reads back which.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0
        || (listening && listen(fd, 4) != 0))
        throw std::runtime_error("cannot bind a loopback socket");
    // Converted from network to host order before it is formatted into an address.
    return ntohs(address.sin_port);
}

} // namespace

TEST(SoundServerTest, AnswersWhenTheAddressOfPulseServerTakesConnections)
{
    TempDir dir;
    OpenSockets sockets;
    const std::string socketPath = dir.file("native");
    ListenOnUnixSocket(sockets, socketPath);
    const std::string missing = dir.file("missing");
    const std::string plainFile = dir.file("plain");
    std::ofstream(plainFile) << "not a socket";
    const int port = LoopbackPort(sockets, true);
    // Bound but not listening, so the port is taken yet a connect to it is refused.
    const int closedPort = LoopbackPort(sockets, false);

    struct Case {
        std::string pulseServer;
        bool answers;
    };
    // The cases show the accepted forms: "unix:" and "tcp:" prefixes are optional, a braced prefix
    // before the address is allowed, and a space-separated list answers if any entry does. A path
    // to a plain file never answers.
    const std::vector<Case> cases {
        { "unix:" + socketPath, true },
        { socketPath, true },
        { "{0123abcd}unix:" + socketPath, true },
        { "unix:" + missing, false },
        { "unix:" + plainFile, false },
        { "tcp:127.0.0.1:" + std::to_string(port), true },
        { "127.0.0.1:" + std::to_string(port), true },
        { "tcp:127.0.0.1:" + std::to_string(closedPort), false },
        { "unix:" + missing + " tcp:127.0.0.1:" + std::to_string(port), true },
        { "unix:" + missing + " " + plainFile, false },
    };
    for (const Case& c : cases) {
        const ScopedEnv env("PULSE_SERVER", c.pulseServer);
        EXPECT_EQ(SoundServerAnswers(), c.answers) << c.pulseServer;
    }
}

TEST(SoundServerTest, WithoutPulseServerTheUsersRuntimeSocketCounts)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "pulse");
    OpenSockets sockets;
    ListenOnUnixSocket(sockets, dir.file("pulse/native"));
    const ScopedEnv noServer("PULSE_SERVER", "");
    // With no server given, the pulse/native socket under the runtime folder is what the check
    // connects to.
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    EXPECT_TRUE(SoundServerAnswers());
}
