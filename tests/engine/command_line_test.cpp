/*
 * Table-driven test for splitCommandLine. Each case pairs an input line with the words it must
 * yield, covering whitespace, double and single quotes, backslashes, an unclosed quote, empty
 * input and shell syntax that must stay literal.
 */
#include "engine/processes/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zv::engine::splitCommandLine;

TEST(SplitCommandLine, SplitsLikeAShellWithoutExpanding)
{
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // Inside double quotes a backslash is dropped only before \, ", $ and `. Before other
    // characters it stays, as the a\b\n\' case shows. Outside quotes it escapes any character, and
    // a trailing one is kept.
    const std::vector<Case> cases {
        { "lame --alt-preset cbr 128  - out.mp3", { "lame", "--alt-preset", "cbr", "128", "-", "out.mp3" } },
        { "  \t lame\t-\n x  ", { "lame", "-", "x" } },
        { "\"/usr/bin/lame\" - \"/home/u/my song.mp3\"", { "/usr/bin/lame", "-", "/home/u/my song.mp3" } },
        { R"("/home/u/my \"song\" $(x) \`y\` \\z.mp3")", { R"(/home/u/my "song" $(x) `y` \z.mp3)" } },
        { R"("a\b\n\'" c)", { R"(a\b\n\')", "c" } },
        { "$(touch x) `rm y` $HOME *.mp3 a;b |c",
            { "$(touch", "x)", "`rm", "y`", "$HOME", "*.mp3", "a;b", "|c" } },
        { "a \"\" b \"\"", { "a", "", "b", "" } },
        { "x\"y z\"w 'p q'r", { "xy zw", "p qr" } },
        { R"('a "b" \c $d')", { R"(a "b" \c $d)" } },
        { R"(a\ b \"c\" d\)", { "a b", "\"c\"", "d\\" } },
        { "\"open to the end", { "open to the end" } },
        { "", {} },
        { " \t\n", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.words) << "line: " << c.line;
}
