#pragma once
// The command line of zelvora-cli: parsing and checking, nothing else.

#include "jobs/bitrates.h"
#include "jobs/output_format.h"
#include "joiner/join_task.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A command line that cannot be run as given; the CLI exits with 2.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The effect options cut and play share; each one given switches its effect on.
struct TEffectOptions {
    std::optional<float> GainDb;
    std::optional<float> TempoPercent;
    std::optional<std::uint32_t> FadeInMs;
    std::optional<std::uint32_t> FadeOutMs;
    std::optional<std::array<float, 10>> EqBands;
    std::string EqPresetFile;
    std::optional<float> LoudnessLufs; // normalise to this target
    bool NoLimit = false; // the gain and the normalisation may clip

    bool HasEffects() const;
};

struct TCutOptions : TEffectOptions {
    std::string Source;
    std::string Output;
    std::uint32_t StartMs = 0;
    std::uint32_t EndMs = 0;
    TOutputFormat Format = TOutputFormat::Mp3;
    int Bitrate = DefaultBitrate;
    bool Force = false;
    bool ExactEdges = false; // no ramps at the segment's edges
};

// Timing and bit rate as the joiner page starts them.
struct TJoinOptions {
    TJoinTask Task; // --fade gives both its fades
    std::string Output;
    int Bitrate = DefaultBitrate;
    bool Force = false;
};

struct TPlayOptions : TEffectOptions {
    std::string Source;
    std::uint32_t StartMs = 0;
    std::optional<std::uint32_t> EndMs; // none: the end of the source
    bool ExactEdges = false;
};

// A recording as the recorder window makes it, for a given length.
struct TRecordOptions {
    std::string Output;
    double Seconds = 0;
    std::optional<int> Source; // as zelvora-cli sources numbers it; none: the window's choice
    int Volume = 40; // 10..100
    std::string Backing; // empty: no backing track
    int BackingVolume = 100; // 10..100
    bool Force = false;
};

// A calibration of the round trip from the output to a source.
struct TCalibrateOptions {
    std::optional<int> Source; // as zelvora-cli sources numbers it; none: the window's choice
};

// A source, and the segment whose loudness info tells as well.
struct TInfoOptions {
    std::string Source;
    std::uint32_t StartMs = 0;
    std::optional<std::uint32_t> EndMs; // none: the end of the source
};

// Arguments after the command word. Throw TUsageError.
TInfoOptions ParseInfoOptions(const std::vector<std::string>& args);
void ParseSourcesOptions(const std::vector<std::string>& args);
TCutOptions ParseCutOptions(const std::vector<std::string>& args);
TPlayOptions ParsePlayOptions(const std::vector<std::string>& args);
TJoinOptions ParseJoinOptions(const std::vector<std::string>& args);
TRecordOptions ParseRecordOptions(const std::vector<std::string>& args);
TCalibrateOptions ParseCalibrateOptions(const std::vector<std::string>& args);
// True when the arguments ask for help (before any "--").
bool WantsHelp(const std::vector<std::string>& args);
