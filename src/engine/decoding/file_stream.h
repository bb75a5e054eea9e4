#pragma once
// A file decoded with FFmpeg into interleaved signed 16-bit PCM at the file's
// own rate and channel count, with sample-exact positions. A file of more
// than two channels is down-mixed to stereo (FrameConverter): the stream has
// two channels, and its positions and lengths count stereo frames.
//
// The file is opened here and handed to FFmpeg's demuxer as an open file
// (ContainerReader), so its name is never read as a protocol, option or
// pattern. An MP3 opened with StreamPrescan is read through its own frame
// index (Mp3PacketReader), straight into the decoder when the file starts
// with a frame (after ID3v2 tags): its length honours the encoder's delay and
// padding and seeking lands on the exact sample a decode from the start would
// give there. Other formats seek by
// timestamp and decode forward to the exact sample. A codec's priming
// (initial padding, e.g. the Opus pre-skip) is never delivered and never
// counted: position 0 is the first sample after it.
//
// Not thread-safe: the engine's API serialises every call on a channel.

#include "engine/decoding/container_reader.h"
#include "engine/decoding/frame_converter.h"
#include "engine/decoding/mp3_packet_reader.h"
#include "engine/libraries/ffmpeg_handles.h"
#include "engine/mixing/channel.h"
#include "engine/unique_fd.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zv::engine {

class FileStream final : public Channel {
    struct Key {
        explicit Key() = default;
    };

public:
    // flags: StreamDecode, StreamPrescan. wmaOnly: the file must be ASF.
    // Returns nullptr with the error recorded: FileOpen (missing, unreadable,
    // not a regular file), DecoderLibraryMissing (FFmpeg cannot be loaded),
    // FileFormat (no decodable audio), WmaProtected (ASF with rights
    // management) and, with wmaOnly, WmaUnavailable (an ASF codec without a
    // decoder).
    static std::shared_ptr<FileStream> open(const std::string& path, std::uint32_t flags, bool wmaOnly);
    FileStream(Key, bool decode);
    ~FileStream() override;

    // format: the container's short name ("mp3", "wav", "asf", "mov" ...);
    // codec: the codec's name ("mp3", "pcm_s16le", "wmav2" ...).
    const ChannelInfo& info() const override;
    // Exact for MP3 with prescan, PCM and formats whose header tells it;
    // otherwise the container's estimate until the end has been decoded.
    std::int64_t lengthFrames() override;
    std::int64_t positionFrames() override;
    // BadPosition beyond the length; DecodeFailed when reading fails.
    bool seekFrames(std::int64_t frame) override;
    // Frames read, 0 at the end, -1 with DecodeFailed when reading fails. A
    // damaged packet is skipped as players do (an MP3 frame becomes silence,
    // so positions stay exact).
    std::int64_t readFrames(std::int16_t* out, std::size_t frames) override;

    // Runs of an MP3 read through its index, for a quick look at a long file
    // (sketchLevels) without decoding all of it.
    //
    // The frames of the index; 0 for a stream read any other way.
    std::size_t indexedFrames() const;
    // Hands take the PCM of the index's frames first .. first + count - 1, a
    // decoded frame at a time, having decoded the preroll frames before them
    // unheard. False when decoding fails (DecodeFailed). Leaves the stream
    // at no position: restart before reading again.
    using IndexedRunSink = std::function<void(const std::int16_t* pcm, std::int64_t frames, int channels)>;
    bool decodeIndexedRun(
        std::int64_t first, std::int64_t count, std::int64_t preroll, const IndexedRunSink& take);
    // Back to position 0 wherever reading or a run left the stream.
    bool restart();

private:
    enum class Step { Ready, End, Failed };

    int start(const std::string& path, bool prescan, bool wmaOnly);
    int openIndexedMp3(Mp3Index index);
    void adoptIndex(Mp3Index index);
    int openContainer(std::int64_t start, bool prescan, bool wmaOnly);

    Step fillPending();
    Step decodeFrame();
    Step readPacket();
    void setOutput(int rate, const AVChannelLayout& layout);
    bool convertFrame();
    void adoptFormat(const AVFrame& frame);
    bool reopenDecoder();
    void advanceTo(std::int64_t frame);
    void clearPending();
    bool seekContainer(std::int64_t frame);
    bool rewind();
    std::int64_t framesOf(std::int64_t timestamp) const;

    UniqueFd m_fd;
    // Where packets come from: the MP3 index when there is one, else the
    // container. An MP3 found behind something that is not a frame has both.
    std::optional<ContainerReader> m_container;
    AVStream* m_stream = nullptr; // the container's, if there is one
    CodecContextPtr m_decoder;
    PacketPtr m_packet;
    FramePtr m_frame;
    FrameConverter m_converter;
    std::optional<Mp3PacketReader> m_mp3;

    ChannelInfo m_info;
    std::int64_t m_length = -1;
    std::int64_t m_position = 0; // output frame the next read delivers
    std::int64_t m_decodePosition
        = 0; // output frame of the next decoded sample; -1 right after a container seek
    std::int64_t m_originPts = AV_NOPTS_VALUE; // of the first decoded frame
    int m_frameGrid = 0; // frames per codec frame where timestamps are too coarse to place a frame
    // Where an MP4 track's edit ends, or -1: what its decoder outputs after
    // that (the rest of the last packet) is not part of the sound.
    std::int64_t m_editEnd = -1;
    std::int64_t m_packetsRead = 0;
    bool m_decodedAny = false;
    int m_decodeErrors = 0; // consecutive

    // Output waiting for a reader: m_silence frames, then m_pendingFrames
    // frames at m_pending (in m_converter or in m_frame).
    std::int64_t m_silence = 0;
    const std::int16_t* m_pending = nullptr;
    std::int64_t m_pendingFrames = 0;
};

} // namespace zv::engine
