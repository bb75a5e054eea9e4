/*
 * Turns decoded frames into interleaved 16-bit PCM at the rate given to setFormat. setFormat fixes
 * the output layout and, for more than two channels, builds a down-mix from the source's channel
 * positions. convert then either uses the frame's samples where they lie or runs them through a
 * resampler that prepareResampler builds on first need and rebuilds when the input's format, rate
 * or layout changes; a down-mix then writes stereo into m_mixed. The pointer it hands back lies in
 * the frame, m_pcm or m_mixed, so it lasts only until the next call.
 */
#include "engine/decoding/frame_converter.h"

namespace zv::engine {
namespace {

// The layout swresample and comparisons use: native order, or the default
// order for the channel count.
AVChannelLayout normalized(const AVChannelLayout& layout)
{
    AVChannelLayout out {};
    // A native layout keeps its own mask, while any other order becomes the default layout for its
    // channel count.
    if (layout.order == AV_CHANNEL_ORDER_NATIVE)
        ff().av_channel_layout_from_mask(&out, layout.u.mask);
    else
        ff().av_channel_layout_default(&out, layout.nb_channels);
    return out;
}

bool sameLayout(const AVChannelLayout& a, const AVChannelLayout& b)
{
    const AVChannelLayout na = normalized(a);
    const AVChannelLayout nb = normalized(b);
    return ff().av_channel_layout_compare(&na, &nb) == 0;
}

} // namespace

void FrameConverter::setFormat(int rate, const AVChannelLayout& layout)
{
    m_rate = rate;
    // A source of three or more channels is converted to 16 bits in its own normalized layout and
    // then mixed into stereo: 5.1 comes out of the resampler with six channels and leaves the
    // down-mix with two.
    if (layout.nb_channels > 2) {
        m_decodedLayout = normalized(layout);
        m_downmix.emplace(
            channelPositions(layout.order == AV_CHANNEL_ORDER_CUSTOM ? layout : m_decodedLayout));
        ff().av_channel_layout_from_mask(&m_layout, AV_CH_LAYOUT_STEREO);
    } else {
        m_downmix.reset();
        m_layout = normalized(layout);
    }
}

bool FrameConverter::convert(const AVFrame& frame, const std::int16_t*& pcm, std::int64_t& frames)
{
    const AVChannelLayout& layout = m_downmix ? m_decodedLayout : m_layout;
    const std::int16_t* samples = nullptr;
    std::int64_t count = 0;
    // Matching frames are not copied: pcm points into frame.data[0].
    if (frame.format == AV_SAMPLE_FMT_S16 && frame.sample_rate == m_rate
        && sameLayout(frame.ch_layout, layout)) {
        samples = reinterpret_cast<const std::int16_t*>(frame.data[0]);
        count = frame.nb_samples;
    } else {
        if (!prepareResampler(frame, layout))
            return false;
        // An upper bound on the output for this input plus anything the resampler still holds, so
        // the buffer can take every sample it writes.
        const int capacity = ff().swr_get_out_samples(m_resampler.get(), frame.nb_samples);
        if (capacity < 0)
            return false;
        const auto needed = static_cast<std::size_t>(capacity) * static_cast<std::size_t>(layout.nb_channels);
        if (m_pcm.size() < needed)
            m_pcm.resize(needed);
        std::uint8_t* out[] = { reinterpret_cast<std::uint8_t*>(m_pcm.data()) };
        const int got = ff().swr_convert(m_resampler.get(), out, capacity,
            const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (got < 0)
            return false;
        samples = m_pcm.data();
        count = got;
    }
    if (m_downmix) {
        // Two interleaved values per stereo frame.
        const auto needed = static_cast<std::size_t>(count) * 2;
        if (m_mixed.size() < needed)
            m_mixed.resize(needed);
        m_downmix->apply(samples, static_cast<std::size_t>(count), m_mixed.data());
        samples = m_mixed.data();
    }
    pcm = samples;
    frames = count;
    return true;
}

// Set up once, and again only if the decoder's output format changes in
// mid-stream. Converts to 16 bits in the given layout at the output's rate.
bool FrameConverter::prepareResampler(const AVFrame& frame, const AVChannelLayout& outLayout)
{
    AVChannelLayout layout = normalized(frame.ch_layout);
    if (m_resampler && frame.format == m_resamplerFormat && frame.sample_rate == m_resamplerRate
        && ff().av_channel_layout_compare(&layout, &m_resamplerLayout) == 0)
        return true;
    SwrContext* context = nullptr;
    const auto format = static_cast<AVSampleFormat>(frame.format);
    AVChannelLayout out = outLayout; // native or unspecified: nothing to copy deeply
    if (ff().swr_alloc_set_opts2(
            &context, &out, AV_SAMPLE_FMT_S16, m_rate, &layout, format, frame.sample_rate, 0, nullptr)
        < 0)
        return false;
    m_resampler.reset(context);
    // Dropping the context makes the next call try the setup again rather than reuse a context
    // that failed to initialise.
    if (ff().swr_init(context) < 0) {
        m_resampler.reset();
        return false;
    }
    m_resamplerFormat = format;
    m_resamplerLayout = layout;
    m_resamplerRate = frame.sample_rate;
    return true;
}

} // namespace zv::engine
