#pragma once
// Turns a decoder's frames into a file stream's PCM: interleaved signed
// 16-bit at the stream's rate, mono and stereo in their own layout, more
// channels down-mixed to stereo by their positions (StereoDownmix). A frame
// already in that form is passed on where it lies; anything else goes through
// libswresample, and a source to down-mix is first converted to 16 bits in
// its own layout.
//
// Not thread-safe: one file stream owns it and calls it under its channel's
// lock.

#include "engine/decoding/downmix.h"
#include "engine/libraries/ffmpeg_handles.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zv::engine {

class FrameConverter {
public:
    // The output for frames of this rate and layout (an unspecified order
    // reads as FFmpeg's default layout for the count). Frames may still
    // change format later (an MP3 switching between mono and stereo): they
    // are converted to this output.
    void setFormat(int rate, const AVChannelLayout& layout);
    // Of the output: 1 or 2, 0 before setFormat.
    int channels() const { return m_layout.nb_channels; }

    // Points pcm at the frame's samples in the output's format: frames
    // frames, valid until the next call or until the frame is reused. False,
    // with pcm and frames untouched, when the resampler cannot be set up or
    // fails.
    bool convert(const AVFrame& frame, const std::int16_t*& pcm, std::int64_t& frames);

private:
    bool prepareResampler(const AVFrame& frame, const AVChannelLayout& outLayout);

    int m_rate = 0;
    AVChannelLayout m_layout {}; // of the output
    // Set for a source of more than two channels, which is converted to 16
    // bits in m_decodedLayout and then down-mixed to m_layout (stereo).
    std::optional<StereoDownmix> m_downmix;
    AVChannelLayout m_decodedLayout {};
    std::vector<std::int16_t> m_mixed;
    SwrContextPtr m_resampler;
    AVSampleFormat m_resamplerFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout m_resamplerLayout {};
    int m_resamplerRate = 0;
    std::vector<std::int16_t> m_pcm;
};

} // namespace zv::engine
