/*
 * Checks an encoder's finished output before it may replace anything. A failed encodeStop throws
 * with the engine's own code. Otherwise the file must be a non-empty regular file that the engine
 * decodes to a length close to the expected one, or it throws with EncoderFailed.
 */
#include "jobs/encoder_result.h"

#include "base/app_error.h"
#include "base/stream_guard.h"
#include "base/translation.h"
#include "engine/engine.h"

#include <cmath>
#include <sys/stat.h>

namespace ze = zv::engine;

namespace {

// Seconds either way, the 50 ms the header promises: an expected 12.000 s accepts any length from
// 11.950 to 12.050.
constexpr double LengthTolerance = 0.050;

[[noreturn]] void Fail(int code)
{
    throw AppError(Tr("编码失败，输出文件没有写成(%s)", std::to_string(code)), code);
}

bool WrittenAsLong(const std::string& file, double expectedSeconds)
{
    struct stat info { };
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    const StreamGuard stream(ze::streamCreateFile(file, ze::StreamDecode | ze::StreamPrescan));
    if (!stream.get())
        return false;
    const std::uint64_t bytes = ze::channelGetLength(stream.get());
    if (bytes == ze::NoPosition)
        return false;
    const double seconds = ze::channelBytes2Seconds(stream.get(), bytes);
    return seconds >= 0 && std::fabs(seconds - expectedSeconds) <= LengthTolerance;
}

} // namespace

void CheckEncoderResult(bool finished, int errorCode, const std::string& file, double expectedSeconds)
{
    if (!finished)
        Fail(errorCode);
    if (!WrittenAsLong(file, expectedSeconds))
        Fail(ze::EncoderFailed);
}
