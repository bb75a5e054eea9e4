#include "support/pulse_server.h"

#include "support/command.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zvtest {
namespace {

using namespace std::chrono_literals;

// The microphones hear the sink with its channels swapped, so a recording
// tells what they heard from what was mixed in digitally.
const std::string SwappedChannels = "channel_map=front-left,front-right";
const std::string SwappedMaster = "master_channel_map=front-right,front-left";

// The environment with name set to value.
std::vector<std::string> environmentWith(
    std::vector<std::string> env, const std::string& name, const std::string& value)
{
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name + "="); });
    env.push_back(name + "=" + value);
    return env;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The programs a test starts against the server play through SDL's PulseAudio
// driver too: they are told the same as this process (below), through a file
// of suppressions, since LeakSanitizer reads the hook only in this binary.
std::string childLeakOptions(const TempDir& dir)
{
    const std::string file = dir.file("lsan.supp");
    std::ofstream(file) << "leak:libpulse\n";
    const char* options = std::getenv("LSAN_OPTIONS");
    return (options && *options ? std::string(options) + ":" : std::string()) + "suppressions=" + file;
}

} // namespace

// What the sanitizers find inside libpulse, as SDL 2.26's PulseAudio driver
// uses it, is not the engine's: the driver quits with operations still
// pending (its device-change queries), and its hotplug thread runs the
// client's main loop without the lock the other threads take.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpulse\n";
}

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libpulse\n";
}

PulseServer::PulseServer()
    : m_address("PULSE_SERVER", "unix:" + m_dir.file("native"))
    , m_childLeaks("LSAN_OPTIONS", childLeakOptions(m_dir))
{
    const std::string log = m_dir.file("pulse.log");
    std::vector<std::string> args { "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
        "--use-pid-file=no", "--realtime=no", "--high-priority=no", "--log-target=stderr",
        "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_dir.file("native"),
        "--load=module-null-sink sink_name=zvnull",
        // As a desktop has it: an output nobody plays to sleeps, and wakes
        // when a stream comes.
        "--load=module-suspend-on-idle" };
    // Its runtime and home folders are the test's, so it shares nothing with
    // a server the machine may run.
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry)
        env.emplace_back(*entry);
    env = environmentWith(env, "XDG_RUNTIME_DIR", m_dir.path().string());
    env = environmentWith(env, "HOME", m_dir.path().string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (devNull < 0 || logFd < 0)
        throw std::runtime_error("pulseaudio's log cannot be written: " + log);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // It goes with the test, even one that crashes before stopping it.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent)
            _exit(127);
        dup2(devNull, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    close(logFd);
    if (m_pid < 0)
        throw std::runtime_error(std::string("pulseaudio could not be started: ") + std::strerror(errno));

    for (int attempt = 0; attempt < 200; ++attempt) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("pulseaudio exited: " + readAll(log));
        }
        if (runCommand({ "pactl", "info" }).exitCode == 0)
            return;
        std::this_thread::sleep_for(50ms);
    }
    stop();
    throw std::runtime_error("pulseaudio did not answer: " + readAll(log));
}

PulseServer::~PulseServer()
{
    stop();
}

std::string PulseServer::load(const std::vector<std::string>& module)
{
    std::vector<std::string> argv { "pactl", "load-module" };
    argv.insert(argv.end(), module.begin(), module.end());
    const auto result = runCommand(argv);
    if (result.exitCode != 0)
        throw std::runtime_error(module.front() + " could not be loaded: " + result.err);
    return result.out.substr(0, result.out.find_first_of("\r\n"));
}

void PulseServer::addSineSource(int hz)
{
    load({ "module-sine-source", "frequency=" + std::to_string(hz) });
}

void PulseServer::addVoiceSource(int hz)
{
    Added voice { "FakeVoice", {} };
    voice.modules.push_back(
        load({ "module-null-sink", "sink_name=voicesink", "sink_properties=device.description=Voice" }));
    voice.modules.push_back(load({ "module-sine", "sink=voicesink", "frequency=" + std::to_string(hz) }));
    voice.modules.push_back(load({ "module-remap-source", "master=voicesink.monitor", "source_name=fakevoice",
        "source_properties=device.description=FakeVoice" }));
    m_added.push_back(std::move(voice));
    keepDefaultSink();
}

void PulseServer::addDirectMicrophone(const std::string& description)
{
    std::string name = description;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    Added microphone { description, {} };
    microphone.modules.push_back(load({ "module-remap-source", "master=zvnull.monitor", "source_name=" + name,
        "source_properties=device.description=" + description, SwappedChannels, SwappedMaster }));
    m_added.push_back(std::move(microphone));
}

void PulseServer::keepDefaultSink()
{
    // A new sink may take the default's place: the user's speakers stay theirs.
    if (runCommand({ "pactl", "set-default-sink", "zvnull" }).exitCode != 0)
        throw std::runtime_error("zvnull could not be made the default sink");
}

void PulseServer::addLoopbackMicrophone(int latencyMs)
{
    Added microphone { "FakeMic2", {} };
    microphone.modules.push_back(
        load({ "module-null-sink", "sink_name=micsink", "sink_properties=device.description=Room" }));
    keepDefaultSink();
    m_loopbackModule = load({ "module-loopback", "source=zvnull.monitor", "sink=micsink",
        "latency_msec=" + std::to_string(latencyMs) });
    microphone.modules.push_back(m_loopbackModule);
    microphone.modules.push_back(
        load({ "module-remap-source", "master=micsink.monitor", "source_name=fakemic2",
            "source_properties=device.description=FakeMic2", SwappedChannels, SwappedMaster }));
    m_added.push_back(std::move(microphone));
}

double PulseServer::loopbackLatency() const
{
    // "Buffer Latency: N usec" and "Sink Latency: N usec" of the loopback's
    // stream into micsink, as pactl lists them.
    if (m_loopbackModule.empty())
        throw std::runtime_error("no loopback was added");
    // A loaded machine now and then has pactl give up before the server
    // answers; the listing is asked again rather than taken as empty.
    CommandResult inputs;
    std::size_t owner = std::string::npos;
    for (int attempt = 0; attempt < 5 && owner == std::string::npos; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(200ms);
        inputs = runCommand({ "pactl", "list", "sink-inputs" });
        if (inputs.exitCode == 0)
            owner = inputs.out.find("Owner Module: " + m_loopbackModule + "\n");
    }
    if (owner == std::string::npos)
        throw std::runtime_error("no loopback is running (pactl exit " + std::to_string(inputs.exitCode)
            + "): " + inputs.err + inputs.out);
    double seconds = 0;
    const std::size_t begin = inputs.out.rfind("Sink Input #", owner);
    const std::size_t end = std::min(inputs.out.find("Sink Input #", owner), inputs.out.size());
    for (const char* field : { "Buffer Latency: ", "Sink Latency: " }) {
        const std::size_t value = inputs.out.find(field, begin);
        if (value == std::string::npos || value > end)
            throw std::runtime_error(std::string("the loopback tells no ") + field);
        seconds += std::stod(inputs.out.substr(value + std::strlen(field))) / 1e6;
    }
    return seconds;
}

void PulseServer::removeSource(const std::string& description)
{
    const auto added = std::find_if(
        m_added.begin(), m_added.end(), [&](const Added& a) { return a.description == description; });
    if (added == m_added.end())
        throw std::runtime_error("no source " + description + " was added");
    for (auto module = added->modules.rbegin(); module != added->modules.rend(); ++module) {
        const auto result = runCommand({ "pactl", "unload-module", *module });
        if (result.exitCode != 0)
            throw std::runtime_error("module " + *module + " could not be unloaded: " + result.err);
    }
    m_added.erase(added);
}

void PulseServer::suspendSource(const std::string& name, bool suspended)
{
    const auto result = runCommand({ "pactl", "suspend-source", name, suspended ? "1" : "0" });
    if (result.exitCode != 0)
        throw std::runtime_error("source " + name + " could not be suspended: " + result.err);
}

void PulseServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(50ms);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

} // namespace zvtest
