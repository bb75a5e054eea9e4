/*
 * Builds click tracks and finds where each click appears twice in a stereo recording. A file-local
 * helper scans one channel for samples above a threshold and turns each group of them into a
 * single click time at its loudest frame. findClickCopies runs that helper on the left channel
 * (the digital copy) and the right channel (the heard copy), both at half the click level. It then
 * pairs each digital click with the nearest heard click.
 */
#include "support/click_copies.h"

#include <algorithm>
#include <cmath>

namespace zvtest {
namespace {

// Samples above the line within this many frames belong to one click: the
// decoder's low-pass spreads a click over a few samples.
constexpr std::size_t Apart = 441;

// The loudest frame of each click in one channel, in seconds.
std::vector<double> clicks(const Signal& recording, int channel, float line)
{
    std::vector<double> found;
    float loudest = 0;
    std::size_t last = 0;
    const auto channels = static_cast<std::size_t>(recording.channels);
    for (std::size_t i = 0; i < recording.frames(); ++i) {
        const float level = std::fabs(recording.samples[i * channels + static_cast<std::size_t>(channel)]);
        if (level <= line)
            continue;
        const double at = static_cast<double>(i) / recording.rate;
        // A loud sample within 441 frames of the previous loud sample joins the current click, so
        // the gaps can chain. For example, frames 1000, 1300 and 1700 form one click, because each
        // gap is at most 441.
        if (!found.empty() && i - last <= Apart) {
            if (level > loudest) {
                // The click's time moves to the louder frame. The click still ends relative to the
                // last loud frame, not the loudest.
                found.back() = at;
                loudest = level;
            }
        } else {
            found.push_back(at);
            loudest = level;
        }
        last = i;
    }
    return found;
}

} // namespace

Signal clickTrack(const std::vector<double>& times, double seconds, float level)
{
    // The track holds seconds * 44100 frames, truncated, times two samples. A click at 0.5 s lands
    // on frame 22050, which is left-channel index 44100.
    Signal track { 44100, 2, std::vector<float>(static_cast<std::size_t>(seconds * 44100) * 2, 0.0f) };
    for (const double at : times)
        track.samples[2 * static_cast<std::size_t>(std::lround(at * 44100))] = level;
    return track;
}

std::vector<ClickCopies> findClickCopies(const Signal& recording, float level)
{
    const std::vector<double> heard = clicks(recording, 1, level / 2);
    std::vector<ClickCopies> copies;
    for (const double digital : clicks(recording, 0, level / 2)) {
        const auto nearest = std::min_element(heard.begin(), heard.end(),
            [&](double a, double b) { return std::fabs(a - digital) < std::fabs(b - digital); });
        // With no heard clicks the search returns end() and the click is skipped. Heard copies
        // more than 0.4 s away do not count.
        if (nearest != heard.end() && std::fabs(*nearest - digital) < 0.4)
            copies.push_back({ digital, *nearest });
    }
    return copies;
}

} // namespace zvtest
