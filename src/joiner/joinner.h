#pragma once
// The join engine shared by the preview and the join: an ordered list of
// files mixed one after another into one engine mixer (44100 Hz stereo),
// each file opened only when its turn comes and added when its predecessor
// reaches its end or its overlap point; fades are volume envelopes.
//
// Threads: Setup, AddSource of the first file and FreeMixer on the owner's
// thread. The source syncs (which add the later files and set envelopes) run
// where the mixer produces its data: on the owner's thread for a join, on
// the engine's output thread for a preview; the owner keeps Setup away from
// a running mix.

#include "base/app_error.h"
#include "base/sample_rate.h"
#include "engine/engine.h"
#include "joiner/join_task.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TJoinner {
public:
    // The mix's format: one second is MixRate * MixBytesPerFrame bytes.
    static constexpr int MixRate = SampleRate;
    static constexpr int MixBytesPerFrame = 4;

    TJoinner() = default;
    // Frees the mixer and with it every source.
    ~TJoinner();
    TJoinner(const TJoinner&) = delete;
    TJoinner& operator=(const TJoinner&) = delete;

    // Copies the task's list, timing and loudness; touches neither Mixer nor
    // Current.
    void Setup(const TJoinTask& task);
    // With LoudnessLufs: decodes every file once to measure its loudness,
    // which AddSource then brings to the target. Throws AppError naming a
    // file that cannot be measured. Nothing without LoudnessLufs.
    void MeasureLoudness();
    // Opens file index (decode, exact length) and adds it to the mixer: at
    // once, or Gap seconds later when delayed and Gap > 0; fading in over
    // FadeIn seconds when withFadeIn. Nothing for an index outside the list.
    // Throws OpenAudioStream's AppError, which names the file, when it
    // cannot be opened.
    void AddSource(int index, bool withFadeIn, bool delayed);
    bool IsActive() const;
    // Frees the mixer; its sources go with it.
    void FreeMixer();

    // The open error of a later file, raised inside a sync where it cannot
    // be thrown (the mix then goes on with what it has and ends); none when
    // every file opened. Taking it clears it. Any thread; after a preview's
    // OnEnd the owner may take it to tell the user.
    std::optional<AppError> TakeSourceError();

    std::vector<std::string> Files;
    double FadeIn = 0;
    double FadeOut = 0;
    double Gap = 0;
    std::optional<float> LoudnessLufs;
    int Current = 0; // index of the file most recently added
    zv::engine::Handle Mixer = 0;

private:
    void ArmSourceSyncs(zv::engine::Handle channel, int index);
    void StartFadeOut(zv::engine::Handle channel);
    // File index reached its real end, which may lie before its stated
    // length (a truncated download) or be unknown beforehand.
    void SourceEnded(int index);
    void OverlapPointReached();
    // AddSource from a sync: an open failure is kept, not thrown.
    void AddNextSource(bool delayed);
    // The first failure counts: later ones follow from it.
    void KeepSourceError(const AppError& error);

    // AddSource's volume and limiter for file index, as MeasureLoudness
    // found it.
    void MatchLoudness(zv::engine::Handle channel, int index) const;

    // Per file, once measured: its integrated loudness; none for silence.
    std::vector<std::optional<double>> m_fileLufs;
    std::mutex m_errorLock;
    std::optional<AppError> m_sourceError;
};
