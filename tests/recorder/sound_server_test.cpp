#include "recorder/sound_server.h"

#include "engine/unique_fd.h"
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
#include <vector>

using namespace zvtest;
using zv::engine::UniqueFd;

namespace {

// A socket that takes connections, as a server's would; nobody answers them.
UniqueFd ListenOnUnixSocket(const std::string& path)
{
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || listen(fd.get(), 4) != 0)
        throw std::runtime_error("cannot listen on " + path);
    return fd;
}

// A loopback TCP socket on a free port; it takes connections when listening.
UniqueFd LoopbackSocket(bool listening, int& port)
{
    UniqueFd fd(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0
        || (listening && listen(fd.get(), 4) != 0))
        throw std::runtime_error("cannot bind a loopback socket");
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

TEST(SoundServerTest, AnswersWhenTheAddressOfPulseServerTakesConnections)
{
    TempDir dir;
    const std::string socketPath = dir.file("native");
    const UniqueFd server = ListenOnUnixSocket(socketPath);
    const std::string missing = dir.file("missing");
    const std::string plainFile = dir.file("plain");
    std::ofstream(plainFile) << "not a socket";
    int port = 0;
    const UniqueFd tcpServer = LoopbackSocket(true, port);
    int closedPort = 0;
    const UniqueFd closed = LoopbackSocket(false, closedPort);

    struct Case {
        std::string pulseServer;
        bool answers;
    };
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
    const UniqueFd server = ListenOnUnixSocket(dir.file("pulse/native"));
    const ScopedEnv noServer("PULSE_SERVER", "");
    const ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path().string());
    EXPECT_TRUE(SoundServerAnswers());
}
