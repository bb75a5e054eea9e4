// Lossless cuts: which copier a source takes, and the files it reads and
// writes.
#include "engine/copying/aac_segment.h"
#include "engine/copying/m4r_writer.h"
#include "engine/copying/mp3_segment.h"
#include "engine/decoding/fd_read.h"
#include "engine/decoding/mp3_index.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/libraries/ffmpeg_library.h"
#include "engine/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::engine {
namespace {

// Opened non-blocking so that opening a FIFO or device does not wait, then refused by returning an
// empty UniqueFd when it is not a regular file; a failed open is returned as it is.
UniqueFd openSource(const std::string& path)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st { };
    if (fd && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)))
        return UniqueFd {};
    return fd;
}

// An MP3 is what the file stream indexes: frames from the first byte after
// the ID3v2 tags, so both go by the same index. Layer III only.
bool startsWithLayer3Frame(int fd)
{
    // The four bytes right after the tags must parse as a frame header, and bits 2 and 1 of the
    // second byte must be 01, the MPEG audio layer code for Layer III; e.g. 0xFB gives (0xFB >> 1)
    // & 3 = 1.
    std::uint8_t header[4];
    const std::int64_t start = Mp3Index::leadingTagBytes(fd);
    return readAt(fd, header, sizeof header, start) == sizeof header && Mp3Index::frameBytesAt(header) > 0
        && ((header[1] >> 1) & 3) == 1;
}

// The file as FFmpeg sees it: from the end of the ID3v2 tags on, as the file
// stream opens it. Loads FFmpeg; false when it cannot.
bool atAudioStart(int fd, std::int64_t& start)
{
    // Leaves the descriptor at the first audio byte, so whatever reads it next starts there;
    // ffmpegLibrary(), which loads both FFmpeg stages, is tried only after the seek succeeded.
    start = Mp3Index::leadingTagBytes(fd);
    return ::lseek(fd, static_cast<off_t>(start), SEEK_SET) >= 0 && ffmpegLibrary();
}

bool isAac(int fd)
{
    std::int64_t start = 0;
    return atAudioStart(fd, start) && isAacLcFile(fd, start);
}

bool cutAac(int fd, const std::string& output, std::int64_t start, std::int64_t end)
{
    std::int64_t fileStart = 0;
    // A failed seek and a missing FFmpeg are both reported as DecoderLibraryMissing.
    if (!atAudioStart(fd, fileStart))
        return fail(DecoderLibraryMissing, false);
    AacTrack track;
    // readAacSegment's error code is passed on through fail() unchanged.
    if (const int error = readAacSegment(fd, fileStart, start, end, track); error != Ok)
        return fail(error, false);
    // The output is created or truncated only after the segment was read, so a bad source or range
    // leaves an existing output file as it was.
    const UniqueFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out || !writeM4r(out.get(), track))
        return fail(WriteFailed, false);
    return true;
}

bool cutMp3(int fd, const Mp3Index& index, const std::string& output, std::int64_t start, std::int64_t end)
{
    // An empty plan is reported as BadPosition before any output file is opened.
    const std::optional<Mp3SegmentPlan> plan = planMp3Segment(fd, index, start, end);
    if (!plan)
        return fail(BadPosition, false);
    const UniqueFd out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!out || !writeMp3Segment(fd, index, *plan, out.get()))
        return fail(WriteFailed, false);
    return true;
}

} // namespace

LosslessKind losslessKind(const std::string& path)
{
    const UniqueFd fd = openSource(path);
    if (!fd)
        return LosslessKind::None;
    // The MP3 check comes first and reads only a few bytes; a source that passes it never reaches
    // isAac, so it never loads FFmpeg.
    if (startsWithLayer3Frame(fd.get()))
        return LosslessKind::Mp3;
    return isAac(fd.get()) ? LosslessKind::Aac : LosslessKind::None;
}

bool mp3TimeLine(const std::string& path, int& rate, std::int64_t& length)
{
    const UniqueFd fd = openSource(path);
    if (!fd)
        return fail(FileOpen, false);
    // The index is built only when the first frame looked like Layer III, and the layer is checked
    // again on the built index.
    const std::optional<Mp3Index> index
        = startsWithLayer3Frame(fd.get()) ? Mp3Index::build(fd.get()) : std::nullopt;
    if (!index || index->layer() != 3)
        return fail(FileFormat, false);
    // rate and length are written only on success; on failure they keep whatever the caller passed
    // in.
    rate = index->sampleRate();
    length = index->lengthFrames();
    setError(Ok);
    return true;
}

bool cutLossless(const std::string& source, const std::string& output, std::int64_t start, std::int64_t end)
{
    const UniqueFd fd = openSource(source);
    if (!fd)
        return fail(FileOpen, false);
    bool done = false;
    if (startsWithLayer3Frame(fd.get())) {
        const std::optional<Mp3Index> index = Mp3Index::build(fd.get());
        if (!index || index->layer() != 3)
            return fail(FileFormat, false);
        done = cutMp3(fd.get(), *index, output, start, end);
    } else {
        // Without a leading Layer III frame the source goes to the AAC path with no isAac check
        // here; readAacSegment's error code then decides the failure.
        done = cutAac(fd.get(), output, start, end);
    }
    // Ok is set only on success; every failure path above has already set its own code through
    // fail().
    if (done)
        setError(Ok);
    return done;
}

} // namespace zv::engine
