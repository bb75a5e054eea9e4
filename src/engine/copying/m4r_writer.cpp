/*
 * Serialises an AacTrack as an MP4 in file order: an ftyp box, a moov box from movie() holding the
 * header, edit list and sample table, then an mdat box with the packets as they are. Boxes gathers
 * big-endian bytes and patches each box's size when it is closed, so nested boxes must be closed
 * innermost first. The moov is built twice: once with offset 0 to learn its size, then with the
 * real offset of the packets, to which the single stco entry points.
 */
#include "engine/copying/m4r_writer.h"

#include "engine/copying/file_write.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

namespace zv::engine {
namespace {

// Every packet decodes to this many samples, so the packet count times this gives durations and
// bit rates.
constexpr std::uint32_t SamplesPerPacket = 1024;
// 'und' in ISO 639-2/T, packed five bits a letter.
constexpr std::uint16_t UndeterminedLanguage = 0x55C4;

// A byte buffer in which boxes are built in place, every number big-endian.
class Boxes {
public:
    void u8(std::uint32_t v) { m_bytes.push_back(static_cast<std::uint8_t>(v)); }
    void u16(std::uint32_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    void zeros(std::size_t count) { m_bytes.insert(m_bytes.end(), count, 0); }
    void text(std::string_view s) { m_bytes.insert(m_bytes.end(), s.begin(), s.end()); }
    void bytes(const std::vector<std::uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    // Opens a box; close() with the returned place once its contents are in.
    std::size_t open(std::string_view type)
    {
        const std::size_t at = m_bytes.size();
        // Size placeholder, patched by close().
        u32(0);
        text(type);
        return at;
    }
    std::size_t openFull(std::string_view type, std::uint32_t flags = 0)
    {
        const std::size_t at = open(type);
        // The version byte and 24 flag bits go out as one word.
        u32(flags); // version 0
        return at;
    }
    void close(std::size_t at)
    {
        // Counts from the box's own size field to the current end, so the header and every box
        // nested since open are included: an empty full box closes at 12.
        const auto size = static_cast<std::uint32_t>(m_bytes.size() - at);
        for (int i = 0; i < 4; ++i)
            m_bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
    }
    // An MPEG-4 descriptor's tag and its length in the four-byte form.
    void descriptor(std::uint8_t tag, std::size_t length)
    {
        u8(tag);
        // Three bytes with the continuation bit set, then the last without: length 300 gives 80 80
        // 82 2C. Lengths up to 2^28 - 1 fit.
        for (int shift = 21; shift > 0; shift -= 7)
            u8(0x80 | ((length >> shift) & 0x7F));
        u8(length & 0x7F);
    }
    void matrix()
    {
        // The unity transform: 16.16 fixed point, with the last column in 2.30.
        for (std::uint32_t v : { 0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u })
            u32(v);
    }
    std::size_t size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& all() const { return m_bytes; }

private:
    void put(std::uint32_t v, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }

    std::vector<std::uint8_t> m_bytes;
};

void writeEsds(Boxes& b, const AacTrack& track)
{
    // The largest packet sets the buffer size and the peak bit rate.
    const std::uint32_t maxSize
        = track.sizes.empty() ? 0 : *std::max_element(track.sizes.begin(), track.sizes.end());
    const std::uint64_t samples = std::uint64_t { SamplesPerPacket } * track.sizes.size();
    // Bits over the seconds the packets decode to: 1000 packets of 200000 bytes in all at 44100 Hz
    // give 1600000 * 44100 / 1024000 = 68906 bit/s.
    const auto average
        = static_cast<std::uint32_t>(samples ? track.data.size() * 8 * track.sampleRate / samples : 0);
    const auto peak
        = static_cast<std::uint32_t>(std::uint64_t { maxSize } * 8 * track.sampleRate / SamplesPerPacket);
    // The lengths are counted before writing, as each descriptor header states its content's
    // length. 5 is the DecoderSpecificInfo's tag and length bytes; 13 is the config's fixed
    // fields. The ES descriptor adds its own three bytes, the config's header, and the one-byte SL
    // descriptor with its header.
    const std::size_t specific = 5 + track.audioSpecificConfig.size();
    const std::size_t config = 13 + specific;
    const std::size_t es = 3 + 5 + config + 5 + 1;

    const std::size_t esds = b.openFull("esds");
    b.descriptor(0x03, es);
    b.u16(0); // ES_ID
    b.u8(0);
    b.descriptor(0x04, config);
    b.u8(0x40); // Audio ISO/IEC 14496-3
    b.u8(0x15); // audio stream
    // The 24-bit buffer size, as a high byte and a 16-bit word.
    b.u8(maxSize >> 16);
    b.u16(maxSize & 0xFFFF);
    b.u32(peak);
    b.u32(average);
    b.descriptor(0x05, track.audioSpecificConfig.size());
    b.bytes(track.audioSpecificConfig);
    b.descriptor(0x06, 1);
    b.u8(0x02); // predefined for MP4
    b.close(esds);
}

void writeSampleTable(Boxes& b, const AacTrack& track, std::uint32_t dataOffset)
{
    const auto count = static_cast<std::uint32_t>(track.sizes.size());
    const std::size_t stbl = b.open("stbl");
    const std::size_t stsd = b.openFull("stsd");
    // One sample description entry.
    b.u32(1);
    const std::size_t mp4a = b.open("mp4a");
    b.zeros(6);
    b.u16(1); // data reference
    b.zeros(8);
    b.u16(static_cast<std::uint32_t>(track.channels));
    b.u16(16);
    b.u32(0);
    // The rate is in 16.16 fixed point with a 16-bit integer part, so rates above 65535 are stored
    // as 65535.
    b.u32(static_cast<std::uint32_t>(std::min(track.sampleRate, 0xFFFF)) << 16);
    writeEsds(b, track);
    b.close(mp4a);
    b.close(stsd);

    const std::size_t stts = b.openFull("stts");
    // A single run: every packet lasts 1024 samples.
    b.u32(1);
    b.u32(count);
    b.u32(SamplesPerPacket);
    b.close(stts);
    // One chunk holds every packet.
    const std::size_t stsc = b.openFull("stsc");
    // One stsc entry: from chunk 1 on, count samples per chunk, under description 1.
    b.u32(1);
    b.u32(1);
    b.u32(count);
    b.u32(1);
    b.close(stsc);
    const std::size_t stsz = b.openFull("stsz");
    // Sample size 0: each packet's size follows in the table.
    b.u32(0);
    b.u32(count);
    for (std::uint32_t size : track.sizes)
        b.u32(size);
    b.close(stsz);
    const std::size_t stco = b.openFull("stco");
    b.u32(1);
    b.u32(dataOffset);
    b.close(stco);
    b.close(stbl);
}

Boxes movie(const AacTrack& track, std::uint32_t dataOffset)
{
    const auto rate = static_cast<std::uint32_t>(track.sampleRate);
    const auto length = static_cast<std::uint32_t>(track.length);
    // The media duration counts every decoded sample; length, the movie's and the edit's duration,
    // counts only those output.
    const auto decoded = static_cast<std::uint32_t>(track.sizes.size() * SamplesPerPacket);
    Boxes b;
    const std::size_t moov = b.open("moov");
    // The movie's time scale is the sample rate: the edit is exact.
    const std::size_t mvhd = b.openFull("mvhd");
    b.u32(0);
    b.u32(0);
    b.u32(rate);
    b.u32(length);
    b.u32(0x10000); // rate 1.0
    b.u16(0x100); // volume 1.0
    b.zeros(10);
    b.matrix();
    b.zeros(24);
    b.u32(2); // next track ID
    b.close(mvhd);

    const std::size_t trak = b.open("trak");
    const std::size_t tkhd = b.openFull("tkhd", 0x3); // enabled, in the movie
    b.u32(0);
    b.u32(0);
    b.u32(1); // track ID
    b.u32(0);
    b.u32(length);
    b.zeros(8);
    b.u16(0); // layer
    b.u16(0); // alternate group
    b.u16(0x100); // volume 1.0
    b.u16(0);
    b.matrix();
    b.u32(0);
    b.u32(0);
    b.close(tkhd);

    const std::size_t edts = b.open("edts");
    const std::size_t elst = b.openFull("elst");
    b.u32(1);
    // The edit plays length samples from skip samples into the media, so decoders drop the first
    // skip decoded samples and everything past the segment.
    b.u32(length);
    b.u32(static_cast<std::uint32_t>(track.skip));
    b.u32(0x10000); // rate 1.0
    b.close(elst);
    b.close(edts);

    const std::size_t mdia = b.open("mdia");
    const std::size_t mdhd = b.openFull("mdhd");
    b.u32(0);
    b.u32(0);
    b.u32(rate);
    b.u32(decoded);
    b.u16(UndeterminedLanguage);
    b.u16(0);
    b.close(mdhd);
    const std::size_t hdlr = b.openFull("hdlr");
    b.u32(0);
    b.text("soun");
    b.zeros(12);
    // The name with its terminating null byte, hence the explicit length of 13.
    b.text(std::string_view("SoundHandler\0", 13));
    b.close(hdlr);
    const std::size_t minf = b.open("minf");
    const std::size_t smhd = b.openFull("smhd");
    b.u32(0);
    b.close(smhd);
    const std::size_t dinf = b.open("dinf");
    const std::size_t dref = b.openFull("dref");
    b.u32(1);
    const std::size_t url = b.openFull("url ", 0x1); // the data is in this file
    b.close(url);
    b.close(dref);
    b.close(dinf);
    writeSampleTable(b, track, dataOffset);
    b.close(minf);
    b.close(mdia);
    b.close(trak);
    b.close(moov);
    return b;
}

} // namespace

bool writeM4r(int out, const AacTrack& track)
{
    Boxes head;
    const std::size_t ftyp = head.open("ftyp");
    head.text("M4A ");
    head.u32(0);
    for (std::string_view brand : { "M4A ", "mp42", "isom" })
        head.text(brand);
    head.zeros(4);
    head.close(ftyp);

    // The movie's size does not depend on the data's offset it holds.
    const std::size_t movieBytes = movie(track, 0).size();
    // The packets begin after ftyp, moov and mdat's own eight-byte header.
    const std::uint64_t dataOffset = head.size() + movieBytes + 8;
    // stco and mdat's size field are 32-bit, so the file's end must fit in 32 bits.
    if (dataOffset + track.data.size() > std::numeric_limits<std::uint32_t>::max()) {
        errno = EFBIG;
        return false;
    }
    Boxes mdat;
    // mdat's size counts its eight-byte header and the packets.
    mdat.u32(static_cast<std::uint32_t>(8 + track.data.size()));
    mdat.text("mdat");
    // Sequential writes in file order, so out must be at its start. The chain stops at the first
    // failed write, leaving its errno.
    return writeAll(out, head.all())
        && writeAll(out, movie(track, static_cast<std::uint32_t>(dataOffset)).all())
        && writeAll(out, mdat.all()) && writeAll(out, track.data);
}

} // namespace zv::engine
