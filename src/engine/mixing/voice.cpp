/*
 * Mixes one channel into output blocks. fill() reads the channel's 16-bit frames, and the
 * converter turns them into stereo floats at the output rate in m_ready. render() adds those
 * floats to the block's sum through the optional envelope and the channel's volume. Each read
 * appends a Mark pairing the input frames read with the channel's delivered position, so
 * positionAt() and outputFrameOf() map output frames to positions and back through the rate ratio
 * and the marks. Each mixed run appends Heard points that tie the mix's frame numbers to
 * positions. Syncs fire from render() at the frame their position maps to, and finish() ends
 * playback once the data runs out.
 */
#include "engine/mixing/voice.h"

#include "engine/mixing/channel.h"
#include "engine/mixing/volume_envelope.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {
namespace {

// Upper bound on the channel frames one read asks for.
constexpr std::size_t MaxReadFrames = 4096;
// Input frames a resampler may hold back, generously: libswresample's
// default filter is 32 taps long.
constexpr std::int64_t ResamplerHoldBack = 64;
// How long the last frames of a channel that ends before its stated length
// take to fall to silence, and how far short of it an end counts as early
// (containers round their lengths).
constexpr int TailRampMs = 3;
constexpr int EarlyEndMs = 10;

} // namespace

// At 44.1 kHz the tail ramp spans 44100 * 3 / 1000 = 132 output frames.
Voice::Voice(int channelRate, int channels, int outputRate)
    : m_inRate(channelRate)
    , m_channels(channels)
    , m_outRate(outputRate)
    , m_converter(channelRate, channels, outputRate)
    , m_tailFrames(static_cast<std::size_t>(outputRate) * TailRampMs / 1000)
{
}

void Voice::reset()
{
    m_converter.reset();
    m_ready.clear();
    m_readyAt = 0;
    m_read = 0;
    m_mixed = 0;
    m_inputEnded = false;
    m_statedEnd.reset();
    // m_startFrame is kept. With the marks cleared, the next fill() takes a fresh first mark and
    // reads the stated length again.
    m_marks.clear();
    m_heard.clear();
}

void Voice::renumber(std::int64_t delta)
{
    // Marks count input frames since the reset, not mix frame numbers, so only the start frame and
    // the heard points move.
    m_startFrame += delta;
    for (Heard& heard : m_heard)
        heard.frame += delta;
}

std::optional<std::int64_t> Voice::mixPosition() const
{
    if (m_marks.empty())
        return std::nullopt;
    return positionAt(m_mixed);
}

std::optional<std::int64_t> Voice::heardPosition(std::int64_t heardFrame)
{
    dropHeardBefore(heardFrame);
    if (m_heard.empty())
        return std::nullopt;
    const Heard& a = m_heard.front();
    if (m_heard.size() == 1 || heardFrame <= a.frame)
        return a.position;
    const Heard& b = m_heard[1];
    // Linear between the two points around heardFrame: a run heard from frame 0 to 256 with
    // positions 1000 to 1128 gives 1064 at frame 128.
    return a.position + (heardFrame - a.frame) * (b.position - a.position) / (b.frame - a.frame);
}

std::int64_t Voice::readableFrames(Channel& channel) const
{
    const std::int64_t input = channel.readableFrames();
    if (input == Channel::Unlimited || m_inputEnded)
        return Channel::Unlimited;
    const auto ready = static_cast<std::int64_t>(readyFrames());
    if (m_inRate == m_outRate)
        return ready + input;
    // Example: 1000 frames read, 500 readable and a hold-back of 64 give 1436 input frames. From
    // 22050 to 44100 Hz that is 2872 output frames, and with 2000 already mixed it leaves 872;
    // what is already converted is the floor.
    const double read = static_cast<double>(m_read + input - ResamplerHoldBack);
    const auto total = static_cast<std::int64_t>(std::floor(read * m_outRate / m_inRate));
    return std::max(ready, total - m_mixed);
}

std::size_t Voice::render(Channel& channel, MixBlock& block, VolumeEnvelope* envelope)
{
    dropHeardBefore(block.heardFrame);
    // With the start at 1000 and a block from 900, mixing begins 100 frames in, at float 200 of
    // the sum. A start past the block returns the block's full length and mixes nothing.
    const std::int64_t skip = std::max<std::int64_t>(0, m_startFrame - block.firstFrame);
    std::size_t done = std::min(block.frames, static_cast<std::size_t>(skip));
    // Every pass re-reads the state: a callback may have stopped, moved or
    // freed the channel, or set and removed syncs.
    while (done < block.frames && channel.activity() == Activity::Playing) {
        block.cursor = block.firstFrame + static_cast<std::int64_t>(done);
        const auto syncAt = channel.syncs().nextPosition();
        const auto syncFrame = syncAt ? outputFrameOf(*syncAt) : std::nullopt;
        // A reached sync fires before anything more is mixed, and the loop looks again, so several
        // syncs at one frame fire in turn.
        if (syncFrame && *syncFrame <= m_mixed) {
            channel.syncs().fireNext(*syncAt);
            continue;
        }
        if (readyFrames() == 0) {
            // Ended only follows the pass that flushed the converter, because fill() returns Read
            // then, so the flushed frames are mixed first.
            const Fill filled = fill(channel, block.frames - done);
            if (filled == Fill::Waiting)
                break;
            if (filled == Fill::Ended)
                finish(channel);
            continue;
        }
        // A channel with a stated end keeps its last frames unmixed until
        // the next read shows whether its data goes on.
        const bool holdTail = m_statedEnd && !m_inputEnded;
        if (holdTail && readyFrames() <= m_tailFrames) {
            // When the read brings more, the loop plans again; otherwise the held frames are mixed
            // as they are.
            if (fill(channel, block.frames - done + m_tailFrames) == Fill::Read)
                continue;
        }
        auto n = std::min(block.frames - done, readyFrames());
        if (holdTail && readyFrames() > m_tailFrames)
            n = std::min(n, readyFrames() - m_tailFrames);
        // Cuts the run at the sync's frame so the next pass fires it there. Here syncFrame is
        // above m_mixed, because any sync at or below it has already fired.
        if (syncFrame)
            n = std::min(n, static_cast<std::size_t>(*syncFrame - m_mixed));
        float* ready = m_ready.data() + 2 * m_readyAt;
        if (envelope)
            envelope->apply(ready, n);
        channel.volume().mixStereo(ready, block.sum + 2 * done, n, m_outRate);
        // Taken before m_mixed moves, so each run records the position where it began and where it
        // ended.
        const std::int64_t from = positionAt(m_mixed);
        m_readyAt += n;
        m_mixed += static_cast<std::int64_t>(n);
        const std::int64_t start = block.cursor;
        // Back-to-back runs share a point, so the start is added only when it differs from the
        // last end.
        if (m_heard.empty() || m_heard.back().frame != start)
            m_heard.push_back(Heard { start, from });
        m_heard.push_back(Heard { start + static_cast<std::int64_t>(n), positionAt(m_mixed) });
        done += n;
    }
    dropMarksBefore(m_mixed);
    return done;
}

Voice::Fill Voice::fill(Channel& channel, std::size_t outFrames)
{
    if (m_inputEnded)
        return Fill::Ended;
    const std::int64_t readable = channel.readableFrames();
    if (readable == 0)
        return Fill::Waiting;
    if (m_readyAt > 0) {
        // Frames before m_readyAt are already mixed, and the converter appends at the end of
        // m_ready.
        m_ready.erase(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(2 * m_readyAt));
        m_readyAt = 0;
    }
    // The first read after a reset marks input 0 at the position before reading. It takes the
    // length as the stated end only when the channel has no live limit.
    if (m_marks.empty()) {
        m_marks.push_back(Mark { m_read, channel.deliveredPositionFrames() });
        const std::int64_t length = channel.lengthFrames();
        if (length >= 0 && readable == Channel::Unlimited)
            m_statedEnd = length;
    }
    // 256 output frames from 22050 to 44100 Hz ask for 128 + 1 = 129 input frames, kept between 1
    // and MaxReadFrames and within what is readable.
    const auto wanted
        = static_cast<std::size_t>(std::ceil(static_cast<double>(outFrames) * m_inRate / m_outRate));
    const std::size_t frames = static_cast<std::size_t>(
        std::min<std::int64_t>(std::clamp<std::size_t>(wanted + 1, 1, MaxReadFrames), readable));
    m_pcm.resize(frames * static_cast<std::size_t>(m_channels));
    const std::int64_t got = channel.readProcessed(m_pcm.data(), frames);
    // A read that fails ends playback as the end of the data does.
    if (got <= 0) {
        m_inputEnded = true;
        m_converter.flush(m_ready);
        // Early means more than 10 ms of input short of the stated end. At 44.1 kHz that is 441
        // frames, so a position of 100000 against a stated 100300 is not early.
        if (m_statedEnd && channel.deliveredPositionFrames() + m_inRate * EarlyEndMs / 1000 < *m_statedEnd)
            rampTail();
        return Fill::Read;
    }
    m_read += got;
    m_marks.push_back(Mark { m_read, channel.deliveredPositionFrames() });
    if (!m_converter.convert(m_pcm.data(), static_cast<std::size_t>(got), m_ready))
        m_inputEnded = true;
    return Fill::Read;
}

void Voice::rampTail()
{
    // With 132 frames the gains fall from 131/132 to 0, so the last frame is silent.
    const std::size_t frames = std::min(m_tailFrames, readyFrames());
    float* tail = m_ready.data() + 2 * (m_readyAt + readyFrames() - frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const float gain = static_cast<float>(frames - 1 - i) / static_cast<float>(frames);
        tail[2 * i] *= gain;
        tail[2 * i + 1] *= gain;
    }
}

void Voice::finish(Channel& channel)
{
    // Rounding between the two rates may leave a sync at the very end
    // without a frame of its own.
    const auto syncAt = channel.syncs().nextPosition();
    // A sync at or before the last read position is still due. render() returns here on each pass,
    // because fill() keeps returning Ended, until no such sync is left.
    if (syncAt && !m_marks.empty() && *syncAt <= m_marks.back().position) {
        channel.syncs().fireNext(*syncAt);
        return;
    }
    channel.endPlayback();
    channel.syncs().fireEnd();
}

std::int64_t Voice::positionAt(std::int64_t output) const
{
    // Converts the output count to input frames, then interpolates between the marks around it.
    // Before the first mark or past the last it keeps that mark's position; at least one mark must
    // exist.
    const double input = static_cast<double>(output) * m_inRate / m_outRate;
    // The last mark at or before input.
    auto it = std::upper_bound(m_marks.begin(), m_marks.end(), input,
        [](double x, const Mark& mark) { return x < static_cast<double>(mark.input); });
    if (it == m_marks.begin())
        return m_marks.front().position;
    const Mark& a = *std::prev(it);
    if (it == m_marks.end())
        return a.position;
    const Mark& b = *it;
    const double position = static_cast<double>(a.position)
        + (input - static_cast<double>(a.input)) * static_cast<double>(b.position - a.position)
            / static_cast<double>(b.input - a.input);
    // Example: marks (0, 1000) and (128, 1128), with output 100 from 22050 to 44100 Hz, give input
    // 50 and position 1050. The epsilon stops a whole result from landing one short.
    return static_cast<std::int64_t>(std::floor(position + 1e-9));
}

std::optional<std::int64_t> Voice::outputFrameOf(std::int64_t position) const
{
    const auto it = std::find_if(
        m_marks.begin(), m_marks.end(), [position](const Mark& mark) { return mark.position >= position; });
    if (it == m_marks.end())
        return std::nullopt;
    double input = static_cast<double>(it->input);
    if (it != m_marks.begin()) {
        const Mark& a = *std::prev(it);
        input = static_cast<double>(a.input)
            + static_cast<double>(position - a.position) * static_cast<double>(it->input - a.input)
                / static_cast<double>(it->position - a.position);
    }
    // Rounds up to the first output frame at or after the position: 1050 with those marks gives
    // frame 100.
    return static_cast<std::int64_t>(std::ceil(input * m_outRate / m_inRate - 1e-9));
}

void Voice::dropHeardBefore(std::int64_t frame)
{
    // Keeps the last point at or before frame so interpolation still has its left neighbour.
    while (m_heard.size() >= 2 && m_heard[1].frame <= frame)
        m_heard.pop_front();
}

void Voice::dropMarksBefore(std::int64_t output)
{
    const double input = static_cast<double>(output) * m_inRate / m_outRate;
    while (m_marks.size() >= 2 && static_cast<double>(m_marks[1].input) <= input)
        m_marks.pop_front();
}

} // namespace zv::engine
