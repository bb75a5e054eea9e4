// Every fuzz target's seeds and every reproducer of a fault a fuzzer found,
// run through the target's body: a fault that comes back fails here under
// the suite's sanitizers, without a fuzzing run.

#include "fuzz/fuzz_targets.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Target {
    const char* name; // the folder of its inputs
    int (*body)(const std::uint8_t*, std::size_t);
};

const Target Targets[] = {
    { "audio_file", FuzzAudioFile },
    { "eq_preset", FuzzEqPreset },
    { "preferences", FuzzPreferences },
    { "time_text", FuzzTimeText },
    { "command_line", FuzzCommandLine },
    { "cli_options", FuzzCliOptions },
};

void PrintTo(const Target& target, std::ostream* out)
{
    *out << target.name;
}

std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->is_regular_file())
            files.push_back(entry->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const Target& target, const fs::path& file)
{
    // Named first: a fault aborts the test before it can report.
    std::cerr << "replaying " << file.string() << '\n';
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> data { std::istreambuf_iterator<char>(in), {} };
    target.body(data.data(), data.size());
}

class FuzzReplay : public ::testing::TestWithParam<Target> { };

TEST_P(FuzzReplay, SeedsAndReproducers)
{
    const std::vector<fs::path> seeds = FilesIn(fs::path(ZV_FUZZ_SEEDS_DIR) / GetParam().name);
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << ZV_FUZZ_SEEDS_DIR << '/' << GetParam().name;
    for (const fs::path& file : seeds)
        Replay(GetParam(), file);
    for (const fs::path& file : FilesIn(fs::path(ZV_FUZZ_CASES_DIR) / GetParam().name))
        Replay(GetParam(), file);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(Targets),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

} // namespace
