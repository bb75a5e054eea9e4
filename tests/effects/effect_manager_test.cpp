/*
 * Tests TEffectManager: the dB-to-factor conversion, what switching the manager off clears, and
 * the equalizer on a real engine channel. The equalizer tests use a fixture that starts the engine
 * without a sound device and writes a 0.5 s 1000 Hz tone. Each test opens that file with flags
 * that make the channel count as playing (StreamDecode) or stopped (0). ApplyEq builds a ten-band
 * equalizer from EqBandTable and EqBands. SetBandGain always stores the gain but reaches the live
 * equalizer only on a playing channel.
 */
#include "effects/effect_constants.h"
#include "effects/effect_manager.h"
#include "support/signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace engine = zv::engine;

namespace {

TEST(EffectManager, DbToFactor)
{
    // Each pair is dB and expected factor, 10^(dB/20): 20 dB gives 10, -40 dB gives 0.01, 5 dB
    // gives 10^0.25 = 1.778279.
    const std::pair<float, float> cases[]
        = { { 0, 1.0f }, { 5, 1.778279f }, { -2, 0.794328f }, { 20, 10.0f }, { -40, 0.01f } };
    for (const auto& [db, factor] : cases)
        EXPECT_NEAR(TEffectManager::DbToFactor(db), factor, 1e-6f) << db;
}

TEST(EffectManager, SwitchingOffClearsEverythingButTempo)
{
    TEffectManager m;
    m.SetEnabled(true);
    // The flags are set directly rather than through setters, so only SetEnabled(false) decides
    // what gets cleared.
    for (auto* flag : { &m.GainOn, &m.FadeInOn, &m.FadeOutOn, &m.TempoOn, &m.EqOn })
        *flag = true;
    m.SetEnabled(false);
    EXPECT_FALSE(m.Enabled);
    EXPECT_FALSE(m.GainOn || m.FadeInOn || m.FadeOutOn || m.EqOn);
    // Tempo is the one setting that survives switching off.
    EXPECT_TRUE(m.TempoOn);
}

// The equalizer lives on a real channel; a decode channel counts as playing
// until its last byte, a playable one that was never played as stopped.
class EffectManagerEq : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::init(engine::NoSoundDevice, 44100);
        zvtest::writeWav(m_dir.file("tone.wav"), zvtest::sine(1000, 0.5));
    }
    void TearDown() override { engine::streamFree(m.Channel); }

    void open(std::uint32_t flags)
    {
        m.Channel = engine::streamCreateFile(m_dir.file("tone.wav"), flags);
        ASSERT_NE(m.Channel, 0u);
    }

    // Reads one band of the current EqFx; a failed read is marked as a test failure, but the value
    // is still returned.
    float bandGain(int index) const
    {
        engine::EqBand band;
        band.band = index;
        EXPECT_TRUE(engine::fxGetEqBand(m.EqFx, band));
        return band.gainDb;
    }

    zvtest::TempDir m_dir;
    TEffectManager m;
};

TEST_F(EffectManagerEq, ApplyEqSetsTheTenBandsAndReplacesTheOldEqualizer)
{
    open(engine::StreamDecode);
    // Gains run from -5 dB at band 0 to 4 dB at band 9, so every band differs and a mix-up between
    // bands shows.
    for (int i = 0; i < 10; ++i)
        m.EqBands[static_cast<std::size_t>(i)] = static_cast<float>(i) - 5.0f;
    m.ApplyEq();
    const engine::Handle first = m.EqFx;
    ASSERT_NE(first, 0u);
    for (int i = 0; i < 10; ++i) {
        engine::EqBand band;
        band.band = i;
        ASSERT_TRUE(engine::fxGetEqBand(first, band));
        EXPECT_EQ(band.centreHz, static_cast<float>(EqBandTable[static_cast<std::size_t>(i)].CentreHz));
        EXPECT_EQ(band.bandwidthOctaves, EqBandTable[static_cast<std::size_t>(i)].BandwidthOctaves);
        EXPECT_EQ(band.gainDb, static_cast<float>(i) - 5.0f);
    }
    // A second ApplyEq must remove the first equalizer rather than stack a new one on it; the old
    // handle no longer answering proves it.
    m.ApplyEq();
    EXPECT_NE(m.EqFx, 0u);
    engine::EqBand band;
    EXPECT_FALSE(engine::fxGetEqBand(first, band)) << "the first equalizer is still on the channel";
    m.RemoveEq();
    EXPECT_EQ(m.EqFx, 0u);
}

TEST_F(EffectManagerEq, LiveBandGainReachesOnlyAPlayingChannel)
{
    open(engine::StreamDecode);
    m.ApplyEq();
    // A decode channel counts as playing, so the live gain reaches the equalizer at once.
    m.SetBandGain(3, true, 7.5f);
    EXPECT_EQ(bandGain(3), 7.5f);
    // With live false only EqBands changes; the equalizer keeps 0 dB.
    m.SetBandGain(4, false, -3.0f);
    EXPECT_EQ(m.EqBands[4], -3.0f);
    EXPECT_EQ(bandGain(4), 0.0f);
}

TEST_F(EffectManagerEq, LiveBandGainOnAStoppedChannelWaitsForApplyEq)
{
    // A playable stream that was never played counts as stopped, so live gains wait until the next
    // ApplyEq.
    open(0);
    m.ApplyEq();
    m.SetBandGain(9, true, 12.0f);
    EXPECT_EQ(m.EqBands[9], 12.0f);
    EXPECT_EQ(bandGain(9), 0.0f);
    m.ApplyEq();
    EXPECT_EQ(bandGain(9), 12.0f);
}

TEST_F(EffectManagerEq, BandIndexOutOfRangeIsIgnored)
{
    open(engine::StreamDecode);
    m.ApplyEq();
    const auto before = m.EqBands;
    // -1, 10 and 1000 all lie outside 0..9.
    for (int index : { -1, 10, 1000 })
        m.SetBandGain(index, true, 9.0f);
    EXPECT_EQ(m.EqBands, before);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(bandGain(i), 0.0f) << i;
}

} // namespace
