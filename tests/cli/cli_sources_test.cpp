/*
 * Tests the `sources` command against a PulseServer that has a 440 Hz sine source, and against
 * settings where no audio source can be reached. The first test checks each stdout line. A line is
 * a number, a tab, `mix` or `-`, a tab and a name, and the server's monitor is the line marked
 * `mix`. The second test points PULSE_SERVER at a file that is never created and ALSA_CONFIG_PATH
 * at an empty file. For each SDL driver it expects an exact stderr text, exit code 1 and empty
 * stdout.
 */
#include "cli/cli_fixture.h"

#include "engine/engine.h"
#include "support/pulse_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zvtest;
using ::testing::Contains;
using ::testing::MatchesRegex;

namespace {

// std::getline drops each newline, and a trailing newline gives no empty last entry, so the
// per-line regex below never meets an empty string.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(CliSourcesTest, ListsTheServersSourcesWithTheMonitorAsMix)
{
    PulseServer server;
    server.addSineSource(440);
    // SDL_AUDIODRIVER picks SDL's audio backend; pulseaudio makes the listing come from the server
    // started above.
    const ScopedEnv driver("SDL_AUDIODRIVER", "pulseaudio");

    const CommandResult r = runCli({ "sources" });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // gmock's MatchesRegex must match the whole line, so nothing may follow the monitor's name.
    EXPECT_THAT(lines, Contains(MatchesRegex("[0-9]+\tmix\tMonitor of Null Output")));
    EXPECT_THAT(lines, Contains(MatchesRegex("[0-9]+\t-\tSine source at 440 Hz")));
    // Every line must have the three-field form, not only the two expected ones, so any other text
    // on stdout fails the test.
    for (const std::string& line : lines)
        EXPECT_THAT(line, MatchesRegex("[0-9]+\t(mix|-)\t.+"));
}

// Without a sound server, on a machine whose ALSA knows no sound card, or
// whose audio cannot start at all: the recorder's own messages, exit 1.
TEST(CliSourcesTest, WithoutASourceSaysWhatTheRecorderWouldSay)
{
    TempDir dir;
    // The temporary stream writes nothing and is closed at once, leaving an empty file for ALSA to
    // read as its whole configuration.
    std::ofstream(dir.file("alsa.conf")) << "";
    const ScopedEnv noServer("PULSE_SERVER", "unix:" + dir.file("no-server"));
    const ScopedEnv noCard("ALSA_CONFIG_PATH", dir.file("alsa.conf"));
    struct Case {
        std::string driver;
        std::string message;
    };
    // The `dummy` case expects the first text; `no-such-driver` expects the second, which ends
    // with the engine's NoDevice code in parentheses.
    for (const Case& c : { Case { "dummy", "找不到录音设备，无法进行录音！\n" },
             Case { "no-such-driver",
                 "录音设备初始化失败，您可能没有安装声卡或没有启用任何录音设备。\n(错误代码: "
                     + std::to_string(zv::engine::NoDevice) + ")\n" } }) {
        // The ScopedEnv lives for one pass of the loop, so each case runs with only its own driver
        // set.
        const ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        const CommandResult r = runCli({ "sources" });
        EXPECT_EQ(r.exitCode, 1) << c.driver;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
}
