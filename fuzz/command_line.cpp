// The command-line splitter that runs the encoders, and the quoting that
// feeds it file names.

#include "engine/processes/command_line.h"
#include "base/encoder_command.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include <string>
#include <vector>

int FuzzCommandLine(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // This first split has only to survive arbitrary text; its result is not checked.
    zv::engine::splitCommandLine(text);

    std::vector<std::string> words;
    std::string line;
    // The loop also runs when from equals the size, so empty input or a trailing NUL yields a
    // final empty word. For example, "a\0" gives "a" and "", and the quoting must carry that empty
    // word through the split.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t nul = std::min(text.find('\0', from), text.size());
        words.push_back(text.substr(from, nul - from));
        line += (line.empty() ? "" : " ") + QuoteCommandWord(words.back());
        from = nul + 1;
    }
    FuzzCheck(
        zv::engine::splitCommandLine(line) == words, "quoted words split back into themselves: " + line);
    return 0;
}

ZV_FUZZ_ENTRY(FuzzCommandLine)
