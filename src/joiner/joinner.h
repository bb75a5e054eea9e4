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

#include "engine/engine.h"

#include <mutex>
#include <string>
#include <vector>

class TJoinner {
public:
    TJoinner() = default;
    // Frees the mixer and with it every source.
    ~TJoinner();
    TJoinner(const TJoinner&) = delete;
    TJoinner& operator=(const TJoinner&) = delete;

    // Copies the list and the timing values; touches neither Mixer nor Current.
    void Setup(const std::vector<std::string>& files, double fadeIn, double fadeOut, double gap);
    // Opens file index (decode, exact length) and adds it to the mixer: at
    // once, or Gap seconds later when delayed and Gap > 0; fading in over
    // FadeIn seconds when withFadeIn. Nothing for an index outside the list.
    // Throws AppError with the program's open message when the file cannot
    // be opened.
    void AddSource(int index, bool withFadeIn, bool delayed);
    bool IsActive() const;
    // Frees the mixer; its sources go with it.
    void FreeMixer();

    std::vector<std::string> Files;
    double FadeIn = 0;
    double FadeOut = 0;
    double Gap = 0;
    int Current = 0; // index of the file most recently added
    zv::engine::Handle Mixer = 0;

protected:
    // The open error of a later file, raised inside a sync where it cannot
    // be thrown; "" when none. Taking it clears it. Any thread.
    std::string TakeSourceError();

private:
    void ArmSourceSyncs(zv::engine::Handle channel, bool notLast);
    void StartFadeOut(zv::engine::Handle channel);
    void SourceEnded();
    void OverlapPointReached();
    // AddSource from a sync: an open failure is kept, not thrown.
    void AddNextSource(bool delayed);

    std::mutex m_errorLock;
    std::string m_sourceError;
};
