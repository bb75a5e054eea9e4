/*
 * Tests the two record inputs and the source list built from them against fakes.
 * FakeCaptureDevices serves a given device list and logs each Init and Free to
 * CaptureState.events, while FakeMixer keeps the switches and volumes set on a MixerState. Each
 * test fills a state, wraps fakes in the input under test through DeviceList or MixerControls,
 * calls the input, then checks both what it returned and what the shared state now holds. The
 * fakes hold their states by reference, so each state must outlive the input built on it.
 */
#include "recorder/device_list_record_input.h"
#include "recorder/mixer_control_record_input.h"
#include "recorder/record_source_list.h"

#include "base/app_error.h"
#include "engine/engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::FieldsAre;

namespace {

// A capture side whose devices are given, and on which choosing the devices
// told fails with a code. Records what was done to it, in order.
struct CaptureState {
    std::vector<zv::engine::RecordDeviceInfo> devices;
    // Device index mapped to the engine code its Init reports; a device absent from the map
    // initialises successfully.
    std::map<int, int> failingInits; // device -> engine code
    std::vector<std::string> events;
};

class FakeCaptureDevices : public TCaptureDevicePort {
public:
    explicit FakeCaptureDevices(CaptureState& state)
        : m_state(state)
    {
    }
    std::vector<zv::engine::RecordDeviceInfo> Devices() override { return m_state.devices; }
    // The attempt is logged before the outcome is decided, so tests see failed inits in events
    // too; success means the looked-up code is 0.
    bool Init(int device) override
    {
        m_state.events.push_back("init " + std::to_string(device));
        const auto failing = m_state.failingInits.find(device);
        // Overwritten on every call, so a successful Init clears the code of an earlier failure.
        m_lastError = failing == m_state.failingInits.end() ? 0 : failing->second;
        return m_lastError == 0;
    }
    void Free() override { m_state.events.push_back("free"); }
    int LastError() override { return m_lastError; }

private:
    // Held by reference: the state must outlive this fake and the input that owns it.
    CaptureState& m_state;
    int m_lastError = 0;
};

// A sound card's mixer: switches and capture volumes keep what was set.
struct MixerState {
    std::vector<TMixerControl> controls;
    std::map<int, float> volumes;
};

class FakeMixer : public TMixerControlPort {
public:
    explicit FakeMixer(MixerState& state)
        : m_state(state)
    {
    }
    std::vector<TMixerControl> Controls() override { return m_state.controls; }
    // A control without a capture switch is refused and left as it was; at() throws for an index
    // outside the controls.
    bool SetCaptureSwitch(int control, bool on) override
    {
        TMixerControl& c = m_state.controls.at(static_cast<std::size_t>(control));
        if (!c.HasCaptureSwitch)
            return false;
        c.CaptureOn = on;
        return true;
    }
    // Volumes are kept apart from the controls, so a test can compare exactly which control
    // indices were given one.
    bool SetCaptureVolume(int control, float volume) override
    {
        if (!m_state.controls.at(static_cast<std::size_t>(control)).HasCaptureVolume)
            return false;
        m_state.volumes[control] = volume;
        return true;
    }

private:
    MixerState& m_state;
};

TDeviceListRecordInput DeviceList(CaptureState& state)
{
    return TDeviceListRecordInput(std::make_unique<FakeCaptureDevices>(state));
}

TMixerControlRecordInput MixerControls(MixerState& mixer, CaptureState& capture)
{
    return TMixerControlRecordInput(
        std::make_unique<FakeCaptureDevices>(capture), std::make_unique<FakeMixer>(mixer));
}

// No capture switch and no capture volume, so the input never lists it and never sends it a
// volume.
TMixerControl Playback(const std::string& name)
{
    return { name, false, false, false };
}

TMixerControl Input(const std::string& name, bool on, bool hasVolume = true)
{
    return { name, true, on, hasVolume };
}

TMixerControl VolumeOnly(const std::string& name)
{
    return { name, false, false, true };
}

// Appending " [mix]" lets one list comparison check names, order and mix flags together.
std::vector<std::string> Names(const TRecordSourceList& list)
{
    std::vector<std::string> names;
    for (const TRecordSource& s : list.Sources)
        names.push_back(s.Info.Name + (s.IsMix ? " [mix]" : ""));
    return names;
}

} // namespace

// Traced: the disabled "Line In" at 0 is dropped, and the rest keep their device numbers 1 to 3
// rather than list positions. A name is cut just before its first bracket with the space kept, so
// "Stereo (Mix)" becomes "Stereo ", while "(USB) Headset", whose bracket is at position 0, stays
// whole.
TEST(DeviceListRecordInputTest, ListsEnabledDevicesUpToTheirFirstBracketUnderTheirNumbers)
{
    CaptureState state;
    state.devices = { { "Line In", false }, { "麦克风 (Realtek High Definition Audio)", true },
        { "(USB) Headset", true }, { "Stereo (Mix)", true } };
    TDeviceListRecordInput input = DeviceList(state);

    EXPECT_THAT(input.GetInputs(),
        ElementsAre(FieldsAre("麦克风 ", 1, true), FieldsAre("(USB) Headset", 2, true),
            FieldsAre("Stereo ", 3, true)));
}

// The cases show the rule: upper-case "MIX" anywhere in the full name, the other marker named in
// the test, or a name that begins with "Monitor of". "Studio Monitor of Doom" fails because the
// phrase is not at the start, and indices outside the one-device list (1 and -1) are never mix.
TEST(DeviceListRecordInputTest, MixSourcesAreMixOr混音InTheNameOrAMonitor)
{
    struct Case {
        std::string name;
        bool mix;
    };
    const std::vector<Case> cases {
        { "立体声混音 (Realtek High Definition Audio)", true }, { "STEREO MIX", true },
        { "Stereo Mix", false }, // the case matters
        { "Monitor of Null Output", true }, { "Monitor of Built-in Audio Analog Stereo", true },
        { "Sine source at 440 Hz", false }, { "Studio Monitor of Doom", false },
        { "Microphone (Realtek MIX Array)", true }, // the whole name counts, not the listed part
    };
    for (const Case& c : cases) {
        CaptureState state;
        state.devices = { { c.name, true } };
        EXPECT_EQ(DeviceList(state).IsMixInput(0), c.mix) << c.name;
    }
    CaptureState state;
    state.devices = { { "STEREO MIX", true } };
    EXPECT_FALSE(DeviceList(state).IsMixInput(1));
    EXPECT_FALSE(DeviceList(state).IsMixInput(-1));
}

// Init opens device -1 first; choosing device 2 frees it and inits 2. There is no mixer, so the
// volume is only stored as CaptureVolume, which starts at 1.0.
TEST(DeviceListRecordInputTest, SelectInputChoosesTheDeviceAndLeavesTheVolumeToTheCapture)
{
    CaptureState state;
    state.devices = { { "Mic", true }, { "Line", true }, { "Monitor of Null Output", true } };
    TDeviceListRecordInput input = DeviceList(state);
    ASSERT_TRUE(input.Init());
    EXPECT_EQ(input.CaptureVolume(), 1.0f);
    input.SelectInput(2, 0.4f);
    EXPECT_THAT(state.events, ElementsAre("init -1", "free", "init 2"));
    EXPECT_EQ(input.CaptureVolume(), 0.4f);
}

// NoDevice makes SelectInput throw an AppError carrying the engine code, while AlreadyInitialised
// counts as success, so device 1 is chosen and its 0.5 volume is kept.
TEST(DeviceListRecordInputTest, ADeviceThatCannotBeChosenFailsWithTheEngineCodeUnlessAlreadyChosen)
{
    CaptureState state;
    state.devices = { { "Mic", true }, { "Line", true } };
    state.failingInits = { { 0, zv::engine::NoDevice }, { 1, zv::engine::AlreadyInitialised } };
    TDeviceListRecordInput input = DeviceList(state);

    try {
        input.SelectInput(0, 0.5f);
        ADD_FAILURE() << "no error";
    } catch (const AppError& error) {
        EXPECT_STREQ(error.what(), "设备初始化失败！(错误代码：106)");
        EXPECT_EQ(error.engineCode(), zv::engine::NoDevice);
    }
    EXPECT_NO_THROW(input.SelectInput(1, 0.5f));
    EXPECT_EQ(input.CaptureVolume(), 0.5f);
}

// Only controls with a capture switch become inputs, listed under their mixer positions, so Master
// at 0 and Mic Boost at 2 are skipped. The third field follows each control's CaptureOn, and only
// "Mix" at 4 is a mix input; 6 lies past the end.
TEST(MixerControlRecordInputTest, InputsAreTheControlsWithACaptureSwitch)
{
    MixerState mixer;
    mixer.controls = { Playback("Master"), Input("Mic", true), VolumeOnly("Mic Boost"), Input("Line", false),
        Input("Mix", false, false), Input("Capture", true) };
    CaptureState capture;
    TMixerControlRecordInput input = MixerControls(mixer, capture);

    EXPECT_THAT(input.GetInputs(),
        ElementsAre(FieldsAre("Mic", 1, true), FieldsAre("Line", 3, false), FieldsAre("Mix", 4, false),
            FieldsAre("Capture", 5, true)));
    EXPECT_TRUE(input.IsMixInput(4));
    for (const int other : { 0, 1, 2, 3, 5, 6 })
        EXPECT_FALSE(input.IsMixInput(other)) << other;
}

// Switching runs over the whole mixer. The volume goes to the chosen input,
// or to the card's "Capture" control when the input has none, or else to the
// capture.
TEST(MixerControlRecordInputTest, SelectInputSwitchesOnlyTheChosenInputOnAndSetsItsVolume)
{
    struct Case {
        int index;
        bool master;
        std::set<std::string> on;
        std::map<int, float> volumes;
        float captureVolume;
    };
    // Traced: input 4 ("Mix") has no volume of its own, so with the master its 0.6 goes to
    // "Capture" at 6, and without it the 0.6 becomes the capture volume. Input 0 also leaves its
    // 0.6 to the capture.
    const std::vector<Case> cases {
        { 1, true, { "Mic" }, { { 1, 0.6f } }, 1.0f }, { 3, true, { "Line" }, { { 3, 0.6f } }, 1.0f },
        { 4, true, { "Mix" }, { { 6, 0.6f } }, 1.0f }, { 4, false, { "Mix" }, {}, 0.6f },
        { 0, true, { "Mic", "Mix" }, {}, 0.6f }, // not an input: the card stays as it was
    };
    for (const Case& c : cases) {
        MixerState mixer;
        // "Mix" starts switched on, so the cases show that choosing another input switches it off.
        mixer.controls = { Playback("Master"), Input("Mic", true), VolumeOnly("Mic Boost"),
            Input("Line", false), Input("Mix", true, false), Input("CD", false),
            c.master ? VolumeOnly("Capture") : Playback("PCM") };
        CaptureState capture;
        TMixerControlRecordInput input = MixerControls(mixer, capture);
        input.SelectInput(c.index, 0.6f);

        std::set<std::string> on;
        for (const TMixerControl& control : mixer.controls) {
            if (control.CaptureOn)
                on.insert(control.Name);
        }
        SCOPED_TRACE("input " + std::to_string(c.index) + (c.master ? " with" : " without") + " master");
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(mixer.volumes, c.volumes);
        EXPECT_EQ(input.CaptureVolume(), c.captureVolume);
    }
}

// Selected is the last mix source whatever its switch, else the last switched-on input, else -1.
// Here all are off and the volume-only "Capture" is not listed (-1); Line beats Mic (1); the
// switched-off Mix beats the on Mic (0); the second of two mix devices wins (1).
TEST(RecordSourceListTest, SelectsTheLastMixSourceElseTheLastSwitchedOnElseNothing)
{
    {
        MixerState mixer;
        mixer.controls
            = { Playback("Master"), Input("Mic", false), Input("Line", false), VolumeOnly("Capture") };
        CaptureState capture;
        TMixerControlRecordInput input = MixerControls(mixer, capture);
        const TRecordSourceList list = ListRecordSources(input);
        EXPECT_THAT(Names(list), ElementsAre("Mic", "Line"));
        EXPECT_EQ(list.Selected, -1);
    }
    {
        MixerState mixer;
        mixer.controls = { Input("Mic", true), Input("Line", true), Input("CD", false) };
        CaptureState capture;
        TMixerControlRecordInput input = MixerControls(mixer, capture);
        EXPECT_EQ(ListRecordSources(input).Selected, 1);
    }
    {
        MixerState mixer;
        mixer.controls = { Input("Mix", false, false), Input("Mic", true) };
        CaptureState capture;
        TMixerControlRecordInput input = MixerControls(mixer, capture);
        const TRecordSourceList list = ListRecordSources(input);
        EXPECT_THAT(Names(list), ElementsAre("Mix [mix]", "Mic"));
        EXPECT_EQ(list.Selected, 0);
    }
    {
        CaptureState state;
        state.devices = { { "Monitor of Speakers", true }, { "立体声混音", true }, { "Mic", true } };
        TDeviceListRecordInput input = DeviceList(state);
        const TRecordSourceList list = ListRecordSources(input);
        EXPECT_THAT(Names(list), ElementsAre("Monitor of Speakers [mix]", "立体声混音 [mix]", "Mic"));
        EXPECT_EQ(list.Selected, 1);
    }
}
