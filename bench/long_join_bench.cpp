// A nine-hour join: two 4.5-hour files back to back, 2^32 bytes of mix and
// more. Checks that it completes with its exact length in flat memory, and
// prints the time the join engine takes for it.
//
// Encoding nine hours for real would take lame many minutes and measure
// lame: a stand-in encoder counts the bytes it is fed and leaves a silent
// nine-hour file (8 kHz mono) for the join's result check. The sources are
// WAVs of silence whose samples are a hole in the file, so they cost no disk
// space.
//
// Run by hand, never in CI:  long_join_bench
// Build with -DZV_BUILD_BENCH=ON, preferably in a Release tree.

#include "base/app_error.h"
#include "engine/engine.h"
#include "joiner/joinner_join.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t HalfSeconds = 4 * 3600 + 1800;

void writeSilentWav(const std::string& path, int rate, int channels, std::uint32_t frames)
{
    const std::uint32_t blockAlign = static_cast<std::uint32_t>(channels) * 2;
    const std::uint32_t dataBytes = frames * blockAlign;
    {
        std::ofstream out(path, std::ios::binary);
        const auto put = [&out](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        out.write("RIFF", 4);
        put(36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        put(16, 4);
        put(1, 2);
        put(static_cast<std::uint32_t>(channels), 2);
        put(static_cast<std::uint32_t>(rate), 4);
        put(static_cast<std::uint32_t>(rate) * blockAlign, 4);
        put(blockAlign, 2);
        put(16, 2);
        out.write("data", 4);
        put(dataBytes, 4);
    }
    fs::resize_file(path, 44 + std::uint64_t { dataBytes });
}

long residentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return 0;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

int main()
{
    std::string folderTemplate = (fs::temp_directory_path() / "zvlongjoin-XXXXXX").string();
    if (!mkdtemp(folderTemplate.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path folder = folderTemplate;
    const std::string half = (folder / "half.wav").string();
    const std::string nine = (folder / "nine-hours.wav").string();
    const std::string fed = (folder / "fed").string();
    writeSilentWav(half, 44100, 2, HalfSeconds * 44100);
    writeSilentWav(nine, 8000, 1, 2 * HalfSeconds * 8000);
    fs::create_directory(folder / "bin");
    const std::string lame = (folder / "bin" / "lame").string();
    {
        std::ofstream script(lame);
        script << "#!/bin/sh\n/usr/bin/wc -c >\"" << fed << "\" && /bin/ln -f \"" << nine << "\" \"$5\"\n";
    }
    fs::permissions(lame, fs::perms::owner_all);
    setenv("PATH", (folder / "bin").c_str(), 1);

    zv::engine::init(zv::engine::NoSoundDevice, 44100);
    TJoinnerJoin joiner;
    joiner.Setup({ { half, half }, 0, 0, 0 });
    long settledKb = 0;
    long peakKb = 0;
    int blocks = 0;
    joiner.OnProgress = [&](double seconds) {
        // Once the first ten minutes have set up everything a join holds.
        if (++blocks % 4096 == 0 && seconds > 600) {
            const long kb = residentKb();
            settledKb = settledKb ? settledKb : kb;
            peakKb = std::max(peakKb, kb);
        }
    };
    const auto started = std::chrono::steady_clock::now();
    bool joined = true;
    try {
        joiner.Join((folder / "out.wav").string());
    } catch (const AppError& error) {
        std::printf("join failed: %s\n", error.what());
        joined = false;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    zv::engine::shutdown();

    const std::uint64_t mixBytes = std::uint64_t { 2 } * HalfSeconds * 44100 * 4;
    const std::uint64_t fedBytes = std::strtoull(readText(fed).c_str(), nullptr, 10);
    const long growthKb = peakKb - settledKb;
    const bool lengthRight = joiner.Produced == mixBytes && fedBytes == 44 + mixBytes;
    std::printf("nine-hour join: %.1f s; mix %llu bytes (2^32 = %llu), encoder fed %llu bytes: %s\n",
        took.count(), static_cast<unsigned long long>(joiner.Produced),
        static_cast<unsigned long long>(std::uint64_t { 1 } << 32), static_cast<unsigned long long>(fedBytes),
        lengthRight ? "ok" : "WRONG");
    std::printf(
        "resident memory after 10 minutes of mix %.1f MB, peak %.1f MB, growth %.2f MB (goal <= 2): %s\n",
        settledKb / 1024.0, peakKb / 1024.0, growthKb / 1024.0, growthKb <= 2048 ? "ok" : "MISSED");
    fs::remove_all(folder);
    return joined && lengthRight && growthKb <= 2048 ? 0 : 1;
}
