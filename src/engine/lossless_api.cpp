// Lossless cuts: which copier a source takes, and the files it reads and
// writes.
#include "engine/copying/mp3_segment.h"
#include "engine/decoding/fd_read.h"
#include "engine/decoding/mp3_index.h"
#include "engine/engine.h"
#include "engine/error.h"
#include "engine/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace zv::engine {
namespace {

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
    std::uint8_t header[4];
    const std::int64_t start = Mp3Index::leadingTagBytes(fd);
    return readAt(fd, header, sizeof header, start) == sizeof header && Mp3Index::frameBytesAt(header) > 0
        && ((header[1] >> 1) & 3) == 1;
}

bool cutMp3(int fd, const Mp3Index& index, const std::string& output, std::int64_t start, std::int64_t end)
{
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
    if (fd && startsWithLayer3Frame(fd.get()))
        return LosslessKind::Mp3;
    return LosslessKind::None;
}

bool cutLossless(const std::string& source, const std::string& output, std::int64_t start, std::int64_t end)
{
    const UniqueFd fd = openSource(source);
    if (!fd)
        return fail(FileOpen, false);
    if (!startsWithLayer3Frame(fd.get()))
        return fail(FileFormat, false);
    const std::optional<Mp3Index> index = Mp3Index::build(fd.get());
    if (!index || index->layer() != 3)
        return fail(FileFormat, false);
    if (!cutMp3(fd.get(), *index, output, start, end))
        return false;
    setError(Ok);
    return true;
}

} // namespace zv::engine
