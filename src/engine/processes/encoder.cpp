#include "engine/processes/encoder.h"

#include "engine/error.h"

#include <array>
#include <cstdint>
#include <utility>

namespace zv::engine {
namespace {

// Blocks handed in by the data path (a few KiB each) are batched into writes
// of this size, so feeding the encoder costs few system calls.
constexpr std::size_t BatchBytes = 64 * 1024;

// 16-bit PCM; the RIFF and data sizes say "unknown" because the length is
// not known when encoding starts.
std::array<unsigned char, 44> wavHeader(int rate, int channels)
{
    constexpr std::uint32_t Unknown = 0xFFFFFFFF;
    const auto blockAlign = static_cast<std::uint32_t>(channels) * 2;
    std::array<unsigned char, 44> header {};
    std::size_t at = 0;
    const auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i)
            header[at++] = static_cast<unsigned char>(text[i]);
    };
    const auto number = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            header[at++] = static_cast<unsigned char>(value >> (8 * i));
    };
    tag("RIFF");
    number(Unknown, 4);
    tag("WAVE");
    tag("fmt ");
    number(16, 4); // size of the format chunk
    number(1, 2); // PCM
    number(static_cast<std::uint32_t>(channels), 2);
    number(static_cast<std::uint32_t>(rate), 4);
    number(static_cast<std::uint32_t>(rate) * blockAlign, 4);
    number(blockAlign, 2);
    number(16, 2);
    tag("data");
    number(Unknown, 4);
    return header;
}

bool validFormat(int rate, int channels)
{
    return rate > 0 && channels > 0 && channels <= 0x7FFF
        && static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(channels) * 2 <= 0xFFFFFFFF;
}

} // namespace

Encoder::Encoder(std::unique_ptr<ChildProcess> child, std::chrono::milliseconds stallTimeout)
    : m_child(std::move(child))
    , m_stallTimeout(stallTimeout)
{
    m_pending.reserve(BatchBytes);
}

Encoder::~Encoder()
{
    finish();
}

std::shared_ptr<Encoder> Encoder::start(
    const std::vector<std::string>& argv, int rate, int channels, std::chrono::milliseconds stallTimeout)
{
    if (!validFormat(rate, channels))
        return fail(BadParameter, std::shared_ptr<Encoder> {});
    auto encoder = launch(argv, stallTimeout);
    if (encoder)
        encoder->begin(rate, channels);
    return encoder;
}

std::shared_ptr<Encoder> Encoder::launch(
    const std::vector<std::string>& argv, std::chrono::milliseconds stallTimeout)
{
    auto child = ChildProcess::spawn(argv);
    if (!child)
        return fail(EncoderStart, std::shared_ptr<Encoder> {});
    return std::shared_ptr<Encoder>(new Encoder(std::move(child), stallTimeout));
}

void Encoder::abortAll()
{
    ChildProcess::abortAll();
}

bool Encoder::begin(int rate, int channels)
{
    const std::lock_guard lock(m_mutex);
    if (m_begun || m_finished || !validFormat(rate, channels))
        return fail(BadParameter, false);
    m_begun = true;
    // An encoder that already exited shows when data is written or it stops.
    const auto header = wavHeader(rate, channels);
    send(header.data(), header.size());
    return true;
}

bool Encoder::write(const void* data, std::size_t bytes)
{
    const std::lock_guard lock(m_mutex);
    if (m_finished || !m_taking)
        return false;
    if (m_child->aborted()) {
        giveUp(EncoderFailed);
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    if (m_pending.size() + bytes > BatchBytes && !flush())
        return false;
    if (bytes >= BatchBytes)
        return send(in, bytes);
    m_pending.insert(m_pending.end(), in, in + bytes);
    return true;
}

bool Encoder::stop(std::string* errorOutput)
{
    const std::lock_guard lock(m_mutex);
    finish();
    if (m_error == Ok)
        return true;
    if (errorOutput)
        *errorOutput = m_errorText;
    return fail(m_error, false);
}

bool Encoder::active() const
{
    const std::lock_guard lock(m_mutex);
    if (m_finished || !m_taking || m_child->aborted())
        return false;
    return !m_child->exited();
}

// Writes bytes to the encoder; on the first failure closes its input for
// good.
bool Encoder::send(const unsigned char* data, std::size_t bytes)
{
    if (!m_taking)
        return false;
    if (bytes == 0)
        return true;
    switch (m_child->write(data, bytes, m_stallTimeout)) {
    case ChildProcess::WriteResult::Written:
        return true;
    case ChildProcess::WriteResult::Closed:
        m_taking = false;
        m_child->closeInput();
        break;
    case ChildProcess::WriteResult::Stalled:
        giveUp(EncoderWrite);
        break;
    case ChildProcess::WriteResult::Aborted:
        giveUp(EncoderFailed);
        break;
    }
    return false;
}

// Stops feeding an encoder that hangs or is aborted and asks it to
// terminate; finish ends it for good.
void Encoder::giveUp(int reason)
{
    m_taking = false;
    m_child->closeInput();
    if (m_endReason == Ok)
        m_endReason = reason;
    m_child->terminate();
}

bool Encoder::flush()
{
    const bool sent = send(m_pending.data(), m_pending.size());
    m_pending.clear();
    return sent;
}

// Runs once: hands over what is batched, closes the input so the encoder
// finishes its file, and waits for it. One that never got its header has no
// file to finish and is not left to start up only to fail.
void Encoder::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    flush();
    m_child->closeInput();
    if (m_endReason == Ok
        && (!m_begun || m_child->aborted()
            || !m_child->waitForExit(ChildProcess::Clock::now() + m_stallTimeout, true)))
        m_endReason = EncoderFailed;
    if (m_endReason != Ok)
        m_child->end();
    m_child->reap();
    if (m_endReason != Ok)
        m_error = m_endReason;
    else if (!m_child->exitedCleanly())
        m_error = EncoderFailed;
    else if (!m_taking)
        m_error = EncoderWrite;
    if (m_error != Ok)
        m_errorText = m_child->errorTail();
    // Done with: no descriptor of it stays open.
    m_child.reset();
}

} // namespace zv::engine
