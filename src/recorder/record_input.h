#pragma once
// The recording sources of this machine, seen the same way whatever stands
// behind them: a list of named sources, whether each is switched on and
// whether it carries what the computer itself plays (a mix source), and a
// way to make one of them the recording source at a volume.
//
// Two models stand behind it, chosen by CreateRecordInput:
// - TDeviceListRecordInput: every capture device of the sound server is one
//   source (the sound server's monitors are the mix sources);
// - TMixerControlRecordInput: the switchable capture inputs of the sound
//   card's ALSA mixer are the sources (its "Mix" input is the mix source).
//
// One thread at a time: the recorder's GUI thread, or the CLI's main thread.

#include <string>
#include <vector>

struct TInputInfo {
    std::string Name; // as the recorder lists it
    int Index = 0; // what SelectInput and IsMixInput take: a device or control number
    bool Enabled = false; // switched on (a listed device always is)
};

using TInputInfoArray = std::vector<TInputInfo>;

class TRecordInput {
public:
    virtual ~TRecordInput() = default;

    // Readies the default capture device; false when nothing can be recorded.
    virtual bool Init() = 0;
    virtual TInputInfoArray GetInputs() = 0;
    // Makes the source the recording source at volume 0.1 to 1.0.
    virtual void SelectInput(int Index, float Volume) = 0;
    // Changes the volume of the source SelectInput chose, while it records:
    // nothing is chosen anew.
    virtual void SetVolume(int Index, float Volume) = 0;
    virtual bool IsMixInput(int Index) = 0;
    // The input volume the recorder gives the capture it starts after
    // SelectInput: the chosen volume where SelectInput found no level of the
    // source's own to set (always on a sound server), 1 where it set one.
    virtual float CaptureVolume() const = 0;
    // True when the sound server times the captures and a played track, so a
    // mixed recording can place the track without a calibration.
    virtual bool TimedByServer() const { return false; }
};
