#include "engine/copying/mp3_segment.h"

#include "engine/copying/file_write.h"
#include "engine/copying/info_frame.h"
#include "engine/copying/mp3_frame_layout.h"
#include "engine/copying/silent_frame.h"
#include "engine/decoding/fd_read.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace zv::engine {
namespace {

// The decoder's own delay (its filter bank), which decoders add to the LAME
// tag's encoder delay.
constexpr std::int64_t DecoderDelay = 529;
// The LAME tag's delay and padding fields are 12 bits.
constexpr std::int64_t MaxDelay = 4095;
// Audio frames after the Info frame that make FFmpeg's probe sure of MP3.
constexpr std::int64_t ProbedFrames = 6;
constexpr std::size_t ChunkBytes = 1 << 20;
// Enough for any header, CRC and side information.
constexpr std::size_t FrameStartBytes = 64;
// Decoders honour the delays only under an encoder name they know.
constexpr std::array<char, 9> EncoderName { 'L', 'A', 'M', 'E', '3', '.', '1', '0', '0' };

struct FrameFacts {
    int mainBytes = 0; // of its main data area
    int mainBegin = 0;
};

std::optional<FrameFacts> frameFacts(int fd, const Mp3Index& index, std::size_t frame)
{
    std::uint8_t start[FrameStartBytes];
    const std::int64_t got = readAt(fd, start, sizeof start, index.frameOffset(frame));
    if (got < 4)
        return std::nullopt;
    const int bytes = Mp3Index::frameBytesAt(start);
    const int offset = mainDataOffset(start);
    if (bytes < offset || got < offset)
        return std::nullopt;
    return FrameFacts { bytes - offset, mainDataBegin(start) };
}

// The last bytes bytes of the main data areas before frame; empty when the
// file cannot be read.
std::vector<std::uint8_t> reservoirBefore(int fd, const Mp3Index& index, std::size_t frame, int bytes)
{
    std::vector<std::uint8_t> reservoir;
    while (static_cast<int>(reservoir.size()) < bytes && frame > 0) {
        const std::int64_t at = index.frameOffset(--frame);
        std::uint8_t header[4];
        if (readAt(fd, header, sizeof header, at) != 4)
            return {};
        const int offset = mainDataOffset(header);
        std::vector<std::uint8_t> area(
            static_cast<std::size_t>(std::max(0, Mp3Index::frameBytesAt(header) - offset)));
        if (readAt(fd, area.data(), area.size(), at + offset) != static_cast<std::int64_t>(area.size()))
            return {};
        reservoir.insert(reservoir.begin(), area.begin(), area.end());
    }
    const std::size_t keep = std::min(reservoir.size(), static_cast<std::size_t>(bytes));
    return { reservoir.end() - static_cast<std::ptrdiff_t>(keep), reservoir.end() };
}

} // namespace

std::optional<Mp3SegmentPlan> planMp3Segment(
    int fd, const Mp3Index& index, std::int64_t start, std::int64_t end)
{
    if (index.layer() != 3 || start < 0 || end <= start || end > index.lengthFrames())
        return std::nullopt;
    const std::int64_t perFrame = index.samplesPerFrame();
    // Decoded samples: what the decoder outputs from the file's first frame.
    const std::int64_t first = start + index.leadingSkip();
    const std::int64_t last = end + index.leadingSkip() - 1;
    const std::int64_t overlapFrames = perFrame == 576 ? 2 : 1;
    const std::int64_t decodeFrom = std::max<std::int64_t>(0, first / perFrame - overlapFrames);

    const std::optional<FrameFacts> decoded = frameFacts(fd, index, static_cast<std::size_t>(decodeFrom));
    if (!decoded)
        return std::nullopt;
    // A reservoir reaching before the file's first frame is missing from
    // the whole file too: the copy decodes alike.
    std::int64_t copyFrom = decodeFrom;
    for (int reached = 0; reached < decoded->mainBegin && copyFrom > 0;) {
        const std::optional<FrameFacts> before = frameFacts(fd, index, static_cast<std::size_t>(--copyFrom));
        if (!before)
            return std::nullopt;
        reached += before->mainBytes;
    }

    Mp3SegmentPlan plan;
    if (first - copyFrom * perFrame - DecoderDelay > MaxDelay) {
        plan.reservoir = reservoirBefore(fd, index, static_cast<std::size_t>(decodeFrom), decoded->mainBegin);
        if (plan.reservoir.empty())
            return std::nullopt;
        copyFrom = decodeFrom;
    }
    // The silent frames in front count as frames of the copy.
    std::int64_t delay = first - copyFrom * perFrame - DecoderDelay + (plan.reservoir.empty() ? 0 : perFrame);
    if (delay < 0) {
        plan.silentFrames = 1;
        delay += perFrame;
    }
    auto endFrame = static_cast<std::size_t>(last / perFrame + 1);
    std::int64_t padding = static_cast<std::int64_t>(endFrame) * perFrame - last - 1 + DecoderDelay;
    const auto frames = [&] {
        return plan.silentFrames + (plan.reservoir.empty() ? 0 : 1) + static_cast<std::int64_t>(endFrame)
            - copyFrom;
    };
    while (frames() < ProbedFrames) {
        if (endFrame < index.frameCount() && padding + perFrame <= MaxDelay) {
            ++endFrame;
            padding += perFrame;
        } else if (delay + perFrame <= MaxDelay) {
            ++plan.silentFrames;
            delay += perFrame;
        } else {
            break;
        }
    }
    plan.firstFrame = static_cast<std::size_t>(copyFrom);
    plan.endFrame = endFrame;
    plan.delay = static_cast<int>(delay);
    plan.padding = static_cast<int>(padding);
    return plan;
}

bool writeMp3Segment(int fd, const Mp3Index& index, const Mp3SegmentPlan& plan, int out)
{
    std::uint8_t audioHeader[4];
    if (readAt(fd, audioHeader, sizeof audioHeader, index.frameOffset(plan.firstFrame)) != 4) {
        errno = EIO;
        return false;
    }
    const std::array<std::uint8_t, 4> infoHeader = infoFrameHeader(audioHeader);
    const auto infoBytes = static_cast<std::size_t>(Mp3Index::frameBytesAt(infoHeader.data()));
    // The Info frame is written last, over this place, once the counts it
    // holds are known.
    if (!writeAll(out, std::vector<std::uint8_t>(infoBytes, 0)))
        return false;

    InfoFrameFields fields;
    std::vector<std::uint32_t> offsets;
    auto written = static_cast<std::uint32_t>(infoBytes);
    int bitrateBits = -1;
    const auto add = [&](const std::uint8_t* frame, int bytes) {
        offsets.push_back(written);
        written += static_cast<std::uint32_t>(bytes);
        fields.musicCrc = crc16(frame, static_cast<std::size_t>(bytes), fields.musicCrc);
        const int bits = frame[2] >> 4;
        fields.vbr = fields.vbr || (bitrateBits >= 0 && bits != bitrateBits);
        bitrateBits = bits;
    };
    const auto addSilent = [&](const std::vector<std::uint8_t>& tail) {
        const std::vector<std::uint8_t> frame
            = makeSilentFrame(silentFrameHeader(audioHeader, static_cast<int>(tail.size())), tail);
        add(frame.data(), static_cast<int>(frame.size()));
        return writeAll(out, frame);
    };
    for (int i = 0; i < plan.silentFrames; ++i)
        if (!addSilent({}))
            return false;
    if (!plan.reservoir.empty() && !addSilent(plan.reservoir))
        return false;

    std::vector<std::uint8_t> chunk(ChunkBytes);
    std::vector<std::uint8_t> copy;
    for (std::size_t frame = plan.firstFrame; frame < plan.endFrame;) {
        const std::int64_t base = index.frameOffset(frame);
        const std::int64_t got = readAt(fd, chunk.data(), chunk.size(), base);
        if (got < 0)
            return false;
        copy.clear();
        const std::size_t chunkFirst = frame;
        for (; frame < plan.endFrame; ++frame) {
            const std::int64_t at = index.frameOffset(frame) - base;
            if (at + 4 > got)
                break;
            const int bytes = Mp3Index::frameBytesAt(chunk.data() + at);
            if (bytes == 0 || at + bytes > got)
                break;
            add(chunk.data() + at, bytes);
            copy.insert(copy.end(), chunk.data() + at, chunk.data() + at + bytes);
        }
        // Not one frame fits: the file changed since it was indexed.
        if (frame == chunkFirst) {
            errno = EIO;
            return false;
        }
        if (!writeAll(out, copy))
            return false;
    }

    fields.frames = static_cast<std::uint32_t>(offsets.size());
    fields.streamBytes = written;
    fields.toc = seekTable(offsets, written);
    fields.delay = plan.delay;
    fields.padding = plan.padding;
    fields.encoder = EncoderName;
    return writeAllAt(out, makeInfoFrame(infoHeader, fields), 0);
}

} // namespace zv::engine
