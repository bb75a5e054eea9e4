/*
 * Tests TCutterHistory, the undo/redo record of cutter states. Reset starts afresh from one state,
 * Record adds a state, and Undo or Redo return the neighbouring state, or nullopt at either end.
 * The tests check that recording an unchanged state adds nothing, that a Record after an Undo
 * drops the redo, and that only the last Depth changes can be undone.
 */
#include "cutter/cutter_history.h"

#include <gtest/gtest.h>

namespace {

// Builds a state with these points and default effects, so two states differ only in their points
// unless a test sets an effect.
TCutterState Points(std::uint32_t start, std::uint32_t end)
{
    return { { start, end }, {} };
}

TEST(CutterHistory, UndoAndRedoStepThroughTheRecordedStatesAndANewChangeDropsTheRedo)
{
    TCutterHistory history;
    EXPECT_EQ(history.Undo(), std::nullopt) << "nothing before any source";
    history.Reset(Points(0, 1000));
    EXPECT_EQ(history.Undo(), std::nullopt);
    history.Record(Points(100, 1000));
    // An equal state adds no step: below, two undos reach Points(0, 1000), not three.
    history.Record(Points(100, 1000)); // no change
    TCutterState gain = Points(100, 1000);
    gain.Effects.GainOn = true;
    history.Record(gain);

    EXPECT_EQ(history.Undo(), Points(100, 1000));
    EXPECT_EQ(history.Undo(), Points(0, 1000));
    EXPECT_EQ(history.Undo(), std::nullopt);
    EXPECT_EQ(history.Redo(), Points(100, 1000));
    EXPECT_EQ(history.Redo(), gain);
    EXPECT_EQ(history.Redo(), std::nullopt);

    EXPECT_EQ(history.Undo(), Points(100, 1000));
    history.Record(Points(200, 1000));
    EXPECT_EQ(history.Redo(), std::nullopt) << "the undone gain is gone";
    EXPECT_EQ(history.Undo(), Points(100, 1000));

    history.Reset(Points(0, 500));
    EXPECT_EQ(history.Undo(), std::nullopt) << "a new source starts afresh";
    EXPECT_EQ(history.Redo(), std::nullopt);
}

TEST(CutterHistory, KeepsTheLastDepthChanges)
{
    TCutterHistory history;
    history.Reset(Points(0, 100'000));
    // Fifty changes more than Depth overflow the history, so the oldest must be dropped.
    const auto changes = static_cast<std::uint32_t>(TCutterHistory::Depth + 50);
    for (std::uint32_t step = 1; step <= changes; ++step)
        history.Record(Points(step, 100'000));
    std::uint32_t undone = 0;
    std::optional<TCutterState> last;
    while (const std::optional<TCutterState> state = history.Undo()) {
        last = state;
        ++undone;
    }
    EXPECT_EQ(undone, TCutterHistory::Depth);
    ASSERT_TRUE(last);
    // After Depth undos the last state returned is the one recorded at step changes - Depth; with
    // a Depth of 100 that is 150 - 100 = 50.
    EXPECT_EQ(last->Points.StartMs, changes - TCutterHistory::Depth);
    EXPECT_GE(TCutterHistory::Depth, 100u);
}

} // namespace
