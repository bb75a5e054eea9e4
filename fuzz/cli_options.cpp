// zelvora-cli's command line.

#include "cli/cli_options.h"
#include "base/time_text.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What main does with the words before it starts an engine.
void Parse(const std::vector<std::string>& args)
{
    // Empty input or a help request returns before any command is looked at, so args.front() below
    // is only read when there is at least one word.
    if (WantsHelp(args) || args.empty())
        return;
    // The first word picks the command, and each parser sees only the words after it.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string& command = args.front();
    // A word that matches none of these commands passes through without a check, as does sources,
    // whose result is not examined.
    if (command == "info") {
        FuzzCheck(!ParseInfoOptions(rest).Source.empty(), "info has a source");
    } else if (command == "sources") {
        ParseSourcesOptions(rest);
    } else if (command == "record") {
        const TRecordOptions options = ParseRecordOptions(rest);
        FuzzCheck(options.Seconds > 0 && options.Seconds <= 36000, "a recording's length is in range");
        FuzzCheck(options.Volume >= 10 && options.Volume <= 100, "the recording volume is in range");
    } else if (command == "join") {
        const TJoinOptions options = ParseJoinOptions(rest);
        const TJoinTask& task = options.Task;
        FuzzCheck(!task.Files.empty() && !options.Output.empty(), "a join has files and an output");
        for (const std::string& file : task.Files)
            FuzzCheck(!file.empty(), "every file of a join has a name");
        // Both fades must come out of the parser with the same length, between 0 and 60 s.
        FuzzCheck(task.FadeIn == task.FadeOut && task.FadeIn >= 0 && task.FadeIn <= 60,
            "a join fades in and out alike, for at most 60 s");
        FuzzCheck(task.Gap >= -60 && task.Gap <= 60, "a join's gap is in range");
    } else if (command == "play") {
        FuzzCheck(!ParsePlayOptions(rest).Source.empty(), "play has a source");
    } else if (command == "cut") {
        const TCutOptions options = ParseCutOptions(rest);
        FuzzCheck(!options.Source.empty() && !options.Output.empty(), "a cut has a source and an output");
        // A fade accepted as seconds lasts that long.
        for (const auto& [fade, option] :
            { std::pair { options.FadeInMs, "--fade-in" }, std::pair { options.FadeOutMs, "--fade-out" } }) {
            // An unset fade has nothing to check. A set one, given in milliseconds, must stay at
            // or below 60000.
            if (!fade)
                continue;
            FuzzCheck(*fade <= 60000, std::string(option) + " lasts at most 60 s");
        }
    }
}

} // namespace

// Cuts the input at each NUL into one argument per part. For example, "cut\0a\0" gives "cut" and
// "a", with no trailing empty word because the loop stops once from reaches the end. "\0x" gives
// "" and then "x".
int FuzzCliOptions(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t nul = std::min(text.find('\0', from), text.size());
        args.push_back(text.substr(from, nul - from));
        from = nul + 1;
    }
    // TUsageError is how the parsers reject bad words, so it counts as an ordinary outcome. Any
    // other exception escapes, and the fuzzer reports it.
    try {
        Parse(args);
    } catch (const TUsageError&) {
    }
    return 0;
}

ZV_FUZZ_ENTRY(FuzzCliOptions)
