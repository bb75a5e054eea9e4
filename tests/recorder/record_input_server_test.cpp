/*
 * Runs both record-input models against a private PulseAudio server. CreateRecordInput gives the
 * device-list model, which lists the server's sources and selects the monitor as the mix source;
 * the mixer-control model drives the "Capture" control of ALSA's "pulse" mixer. The fixture stops
 * at setup if the server did not start, points SDL at PulseAudio and holds an engine session.
 * pactl then reads the server's own source state, to confirm what the mixer model set.
 */
#include "recorder/alsa_mixer_port.h"
#include "recorder/device_list_record_input.h"
#include "recorder/engine_capture_devices.h"
#include "recorder/mixer_control_record_input.h"
#include "recorder/record_input_factory.h"
#include "recorder/record_source_list.h"

#include "base/app_error.h"
#include "base/engine_session.h"
#include "engine/engine.h"
#include "support/command.h"
#include "support/pulse_server_test.h"
#include "support/scoped_env.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace zvtest;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Both models against a private sound server: a null sink, whose monitor is
// the mix source, and a sine source standing in for a microphone.
class RecordInputServerTest : public PulseServerTest {
protected:
    // An ASSERT in SetUp stops the test before its body runs, with the server's start error.
    void SetUp() override { ASSERT_TRUE(Server()) << StartError(); }

    // Declared before the engine session, so SDL_AUDIODRIVER is set when the session starts.
    ScopedEnv m_driver { "SDL_AUDIODRIVER", "pulseaudio" };
    TEngineSession m_engine { zv::engine::NoSoundDevice };
};

// Runs pactl with the given arguments and returns only its standard output.
std::string Pactl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv { "pactl" };
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv).out;
}

} // namespace

TEST_F(RecordInputServerTest, ListsTheServersSourcesWithTheMonitorAsTheSelectedMixSource)
{
    const std::unique_ptr<TRecordInput> input = CreateRecordInput();
    ASSERT_NE(dynamic_cast<TDeviceListRecordInput*>(input.get()), nullptr) << "a server answers";
    ASSERT_TRUE(input->Init()) << "engine error " << zv::engine::lastError();

    const TRecordSourceList list = ListRecordSources(*input);
    std::vector<std::string> listed;
    for (const TRecordSource& s : list.Sources)
        listed.push_back(s.Info.Name + (s.IsMix ? " [mix]" : ""));
    EXPECT_THAT(listed, Contains("Monitor of Null Output [mix]"));
    EXPECT_THAT(listed, Contains("Sine source at 440 Hz"));
    // -1 would mean no source was selected.
    ASSERT_GE(list.Selected, 0);
    const TInputInfo selected = list.Sources[static_cast<std::size_t>(list.Selected)].Info;
    EXPECT_EQ(selected.Name, "Monitor of Null Output");

    EXPECT_NO_THROW(input->SelectInput(selected.Index, 0.4f));
    EXPECT_EQ(input->CaptureVolume(), 0.4f);
    try {
        // An index past every listed source throws AppError carrying the engine's NoDevice code.
        input->SelectInput(static_cast<int>(list.Sources.size()) + 10, 0.4f);
        ADD_FAILURE() << "no error for a device that is not there";
    } catch (const AppError& error) {
        EXPECT_EQ(error.what(), "设备初始化失败！(错误代码：" + std::to_string(zv::engine::NoDevice) + ")");
    }
}

// The server's ALSA plugin gives its default source a "Capture" control with
// a switch and a volume: the mixer model drives it as it would a card's input.
TEST_F(RecordInputServerTest, MixerModelSwitchesAndSetsARealMixersCaptureControl)
{
    std::unique_ptr<TMixerControlPort> port = OpenAlsaMixer("pulse");
    TMixerControlPort& mixer = *port;
    TMixerControlRecordInput input(std::make_unique<TEngineCaptureDevices>(), std::move(port));

    const TInputInfoArray inputs = input.GetInputs();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].Name, "Capture");
    EXPECT_FALSE(input.IsMixInput(inputs[0].Index));

    // Muted through the port directly; GetInputs then reports the input as disabled.
    ASSERT_TRUE(mixer.SetCaptureSwitch(inputs[0].Index, false));
    EXPECT_THAT(Pactl({ "get-source-mute", "@DEFAULT_SOURCE@" }), HasSubstr("yes"));
    EXPECT_FALSE(input.GetInputs().at(0).Enabled);

    // SelectInput unmutes the source and sets it to 50%, which pactl reads back.
    input.SelectInput(inputs[0].Index, 0.5f);
    EXPECT_THAT(Pactl({ "get-source-mute", "@DEFAULT_SOURCE@" }), HasSubstr("no"));
    EXPECT_THAT(Pactl({ "get-source-volume", "@DEFAULT_SOURCE@" }), HasSubstr(" 50%"));
    // The card's control took the 0.5, so the engine-side capture volume stays 1.0.
    EXPECT_EQ(input.CaptureVolume(), 1.0f) << "the card's level took the volume";
    EXPECT_TRUE(input.GetInputs().at(0).Enabled);
}
