/*
 * Copies the AAC LC packets that cover a span of output samples without decoding them.
 * readAacSegment() walks the container's packets, counting 1024 samples for each from the first
 * packet's timestamp. It keeps packets from one before start onward and stops after the packet
 * that holds end - 1, and track.skip and track.length tell a decoder what to drop and what to
 * keep. ADTS headers are stripped, and one of them supplies the AudioSpecificConfig when the
 * container has none.
 */
#include "engine/copying/aac_segment.h"

#include "engine/decoding/container_reader.h"
#include "engine/engine.h"

#include <optional>

namespace zv::engine {
namespace {

constexpr std::int64_t SamplesPerPacket = 1024;
constexpr int AacLcObjectType = 2;

// An ADTS frame's header: 7 bytes, 9 with a CRC. Zero for a raw packet.
int adtsHeaderBytes(const AVPacket& packet)
{
    // The 0xFF byte and the masked 0xF0 check the 12-bit syncword and a zero layer; a set low bit
    // means no CRC follows.
    if (packet.size < 7 || packet.data[0] != 0xFF || (packet.data[1] & 0xF6) != 0xF0)
        return 0;
    return (packet.data[1] & 0x01) ? 7 : 9;
}

// The AudioSpecificConfig an ADTS header stands for.
std::vector<std::uint8_t> configOfAdts(const std::uint8_t* header)
{
    // The ADTS profile is the object type minus one; the rate index and the 3-bit channel
    // configuration go into the 5+4+4-bit config. Example: LC, index 4 and two channels give the
    // bytes 0x12 and 0x10.
    const int objectType = (header[2] >> 6) + 1;
    const int rateIndex = (header[2] >> 2) & 0x0F;
    const int channels = ((header[2] & 0x01) << 2) | (header[3] >> 6);
    return { static_cast<std::uint8_t>((objectType << 3) | (rateIndex >> 1)),
        static_cast<std::uint8_t>(((rateIndex & 1) << 7) | (channels << 3)) };
}

bool isAacLc(const ContainerReader& reader)
{
    const AVCodecParameters& par = *reader.stream().codecpar;
    if (par.codec_id != AV_CODEC_ID_AAC || par.profile != FF_PROFILE_AAC_LOW)
        return false;
    // A raw stream's configuration comes with its packets.
    return par.extradata_size == 0 || (par.extradata_size >= 2 && (par.extradata[0] >> 3) == AacLcObjectType);
}

} // namespace

bool isAacLcFile(int fd, std::int64_t start)
{
    ContainerReader reader;
    return reader.open(fd, start, false) == Ok && isAacLc(reader);
}

int readAacSegment(int fd, std::int64_t fileStart, std::int64_t start, std::int64_t end, AacTrack& track)
{
    ContainerReader reader;
    if (const int error = reader.open(fd, fileStart, false); error != Ok)
        return error;
    if (!isAacLc(reader))
        return FileFormat;
    if (start < 0 || end <= start)
        return BadPosition;
    const AVStream& stream = reader.stream();
    const AVCodecParameters& par = *stream.codecpar;
    track = AacTrack {};
    track.sampleRate = par.sample_rate;
    track.channels = par.ch_layout.nb_channels;
    if (par.extradata_size > 0)
        track.audioSpecificConfig.assign(par.extradata, par.extradata + par.extradata_size);

    const PacketPtr packet(ff().av_packet_alloc());
    if (!packet)
        return OutOfMemory;
    // Output sample of the packet's first decoded sample: the first packet's
    // timestamp is minus the codec's priming, which the decoder drops.
    std::int64_t at = 0;
    bool first = true;
    std::optional<std::int64_t> kept; // output sample of the first packet kept
    for (;;) {
        const ContainerReader::Result result = reader.read(*packet);
        if (result == ContainerReader::Result::Failed)
            return FileOpen;
        if (result == ContainerReader::Result::End)
            break;
        // Only the first timestamp is used; later packets are counted on from it, 1024 samples
        // each.
        if (first && packet->pts != AV_NOPTS_VALUE)
            at = ff().av_rescale_q(packet->pts, stream.time_base, AVRational { 1, par.sample_rate });
        first = false;
        const int header = adtsHeaderBytes(*packet);
        // A frame of several raw blocks would need splitting.
        if (header && (packet->data[6] & 0x03) != 0) {
            ff().av_packet_unref(packet.get());
            return FileFormat;
        }
        // Keeps the packet holding start and the one before it. Example: with start 5000 and at
        // running 0, 1024, and so on, at must exceed 2952, so 3072 is the first packet kept and
        // skip becomes 1928.
        if (at + 2 * SamplesPerPacket > start) {
            if (!kept)
                kept = at;
            if (header && track.audioSpecificConfig.empty())
                track.audioSpecificConfig = configOfAdts(packet->data);
            track.data.insert(track.data.end(), packet->data + header, packet->data + packet->size);
            track.sizes.push_back(static_cast<std::uint32_t>(packet->size - header));
        }
        ff().av_packet_unref(packet.get());
        at += SamplesPerPacket;
        // The packet just passed covered end - 1, so no more are needed.
        if (at >= end)
            break;
    }
    // Also fails when the stream ended before end or when start lay past the last packet.
    if (!kept || at < end || track.audioSpecificConfig.empty())
        return BadPosition;
    track.skip = start - *kept;
    track.length = end - start;
    return Ok;
}

} // namespace zv::engine
