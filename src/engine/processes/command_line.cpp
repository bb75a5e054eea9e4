#include "engine/processes/command_line.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zv::engine {

std::vector<std::string> splitCommandLine(const std::string& commandLine)
{
    // Blanks separate words; quotes group and are removed. Shell operators,
    // comments, variables, substitutions and patterns have no meaning here.
    constexpr std::string_view blanks = " \t\n";
    constexpr std::string_view escapedInDoubleQuotes = "$`\"\\";
    const std::string& s = commandLine;
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (blanks.find(c) != std::string_view::npos) {
            if (inWord)
                words.push_back(std::exchange(word, {}));
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\\') {
            // A backslash at the very end has nothing to escape and stays.
            word += i + 1 < s.size() ? s[++i] : c;
        } else if (c == '\'') {
            const std::size_t close = std::min(s.find('\'', i + 1), s.size());
            word.append(s, i + 1, close - i - 1);
            i = close;
        } else if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\' && i + 1 < s.size()
                    && escapedInDoubleQuotes.find(s[i + 1]) != std::string_view::npos)
                    ++i;
                word += s[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

} // namespace zv::engine
