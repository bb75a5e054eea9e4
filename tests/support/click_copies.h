#pragma once
// A backing track of single-sample clicks in its left channel, and where its
// two copies lie in a recording that holds it twice: mixed in digitally (in
// the left channel) and heard through a source that swaps the channels (in
// the right one; see PulseServer). So the copies never hide one another,
// however close they fall.

#include "support/signal.h"

#include <vector>

namespace zvtest {

// Stereo 44100 Hz, a click of level at each of the times, seconds long.
Signal clickTrack(const std::vector<double>& times, double seconds, float level);

struct ClickCopies {
    double digital = 0; // seconds into the recording
    double heard = 0;
    double heardLater() const { return heard - digital; }
};

// The copies, click by click, for clicks louder than level / 2 after
// decoding; a click missing either copy is left out.
std::vector<ClickCopies> findClickCopies(const Signal& recording, float level);

} // namespace zvtest
