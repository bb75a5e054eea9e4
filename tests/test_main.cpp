#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Tests never need a sound card; an explicit setting still wins.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Tests read the program's Chinese texts whatever the machine's language,
    // also in the programs they start; a test of English asks for it. Only
    // our programs read this: a sound server the tests start keeps its names.
    setenv("ZELVORA_LANGUAGE", "zh", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
