#include "base/engine_session.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widget tests never need a display or a sound card, also when test
    // discovery runs them; an explicit setting still wins.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Tests read the program's Chinese texts whatever the machine's language,
    // also in the programs they start; a test of English asks for it. Only
    // our programs read this: a sound server the tests start keeps its names.
    setenv("ZELVORA_LANGUAGE", "zh", 1);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // As in the program, the engine runs before any window exists and
    // outlives them all.
    const TEngineSession engine(zv::engine::DefaultDevice);
    return RUN_ALL_TESTS();
}
