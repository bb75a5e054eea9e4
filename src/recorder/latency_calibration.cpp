#include "recorder/latency_calibration.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/sample_rate.h"
#include "base/translation.h"
#include "recorder/backing_alignment.h"
#include "recorder/playback_in_capture.h"
#include "recorder/record_error.h"
#include "recorder/record_messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

namespace ze = zv::engine;

namespace {

constexpr int Rate = SampleRate;
constexpr int Channels = 2;
// Uneven distances, so no shift of the pattern matches it but the right one.
constexpr std::array<double, 5> ClickSeconds { 0.30, 0.75, 1.35, 1.80, 2.50 };
constexpr double TrackSeconds = 2.7;
// No path from speakers to an input takes longer.
constexpr double LongestRoundTrip = 2.0;
// Room behind the track for the longest round trip looked for.
constexpr double ListenSeconds = TrackSeconds + LongestRoundTrip + 0.2;
// Clicks of one calibration arrive this close to the same delay, or the
// measurement cannot be trusted.
constexpr double Agreement = 0.005;
// A click: a pulse of five samples whose peak is its middle one.
constexpr std::array<float, 5> Pulse { 0.25f, 0.75f, 1.0f, 0.75f, 0.25f };
constexpr float PulseLevel = 0.7f;
constexpr std::size_t PulsePeak = 2;
// A click is found where the pattern expects it within this many frames: the
// output's figures jitter by a few milliseconds, and so does a loopback.
constexpr std::int64_t Tolerance = Rate * 6 / 1000;
constexpr std::size_t NeededClicks = 4;
// Sound above the input's noise by this factor (and above -40 dBFS) is a
// click; after one, this long below the line before the next.
constexpr float OverNoise = 6.0f;
constexpr float Floor = 0.01f;
constexpr std::int64_t QuietFrames = Rate / 20;
constexpr std::int64_t PeakSearchFrames = Rate * 5 / 1000;
// Where the output had a click is taken from the measurements made while it
// played the click, within this many frames: they jitter, and the output may
// slip (fall behind) between clicks.
constexpr std::int64_t HandedWindow = Rate / 10;

void WriteLe(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The click track as a 16-bit stereo WAV in the temporary folder.
std::string WriteClickTrack()
{
    std::string name = (std::filesystem::temp_directory_path() / "zelvora-clicks-XXXXXX.wav").string();
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        throw TRecordError(Tr("无法开始校准：临时文件无法写入"), 0);
    close(fd);
    const auto frames = static_cast<std::uint32_t>(TrackSeconds * Rate);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * Channels, 0);
    for (const double at : ClickSeconds) {
        const auto first = static_cast<std::size_t>(std::llround(at * Rate));
        for (std::size_t i = 0; i < Pulse.size(); ++i) {
            const auto value = static_cast<std::int16_t>(std::lround(Pulse[i] * PulseLevel * 32767));
            samples[(first + i) * Channels] = value;
            samples[(first + i) * Channels + 1] = value;
        }
    }
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    const std::uint32_t dataBytes = frames * Channels * 2;
    out.write("RIFF", 4);
    WriteLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLe(out, 16, 4);
    WriteLe(out, 1, 2);
    WriteLe(out, Channels, 2);
    WriteLe(out, Rate, 4);
    WriteLe(out, Rate * Channels * 2, 4);
    WriteLe(out, Channels * 2, 2);
    WriteLe(out, 16, 2);
    out.write("data", 4);
    WriteLe(out, dataBytes, 4);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(dataBytes));
    if (!out)
        throw TRecordError(Tr("无法开始校准：临时文件无法写入"), 0);
    return name;
}

// Where sound rises clearly above the input's noise: the frame of each
// rise's peak.
std::vector<std::int64_t> FindClicks(const std::vector<float>& levels)
{
    if (levels.empty())
        return {};
    std::vector<float> sorted(levels);
    std::nth_element(
        sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const float line = std::max(Floor, OverNoise * sorted[sorted.size() / 2]);
    std::vector<std::int64_t> clicks;
    std::int64_t quietSince = 0;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(levels.size()); ++i) {
        if (levels[static_cast<std::size_t>(i)] <= line)
            continue;
        if (i - quietSince >= QuietFrames) {
            const auto end
                = std::min<std::int64_t>(i + PeakSearchFrames, static_cast<std::int64_t>(levels.size()));
            const auto peak = std::max_element(levels.begin() + i, levels.begin() + end);
            clicks.push_back(peak - levels.begin());
        }
        quietSince = i;
    }
    return clicks;
}

// Where the output had the click track's start while it played position
// (frames into the track): the median of the measurements taken then, so a
// slip of the output before or after does not count.
std::optional<std::int64_t> HandedWhilePlaying(
    const std::vector<TLatencyCalibration::THanded>& handed, std::int64_t position)
{
    std::vector<std::int64_t> then;
    for (const auto& measured : handed) {
        if (std::abs(measured.Position - position) <= HandedWindow)
            then.push_back(measured.Frame);
    }
    if (then.empty())
        return std::nullopt;
    std::nth_element(then.begin(), then.begin() + static_cast<std::ptrdiff_t>(then.size() / 2), then.end());
    return then[then.size() / 2];
}

// How much later than the output had them the clicks arrived, in frames,
// for the assignment of clicks to the pattern that the most of them fit;
// fewer than NeededClicks when too few do.
std::vector<std::int64_t> FindPattern(
    const std::vector<std::int64_t>& clicks, const std::vector<TLatencyCalibration::THanded>& handed)
{
    // Where each click of the pattern left the output, when that is known.
    std::vector<std::int64_t> left;
    for (const double at : ClickSeconds) {
        const std::int64_t position = std::llround(at * Rate) + static_cast<std::int64_t>(PulsePeak);
        if (const auto start = HandedWhilePlaying(handed, position))
            left.push_back(*start + position);
    }
    std::vector<std::int64_t> best;
    for (const std::int64_t click : clicks) {
        for (const std::int64_t sent : left) {
            const std::int64_t delay = click - sent;
            std::vector<std::int64_t> fitting;
            for (const std::int64_t other : left) {
                const auto near = std::find_if(clicks.begin(), clicks.end(),
                    [&](std::int64_t c) { return std::abs(c - (other + delay)) <= Tolerance; });
                if (near != clicks.end())
                    fitting.push_back(*near - other);
            }
            if (fitting.size() > best.size())
                best = std::move(fitting);
        }
    }
    return best;
}

std::string Milliseconds(double seconds)
{
    return std::to_string(std::lround(seconds * 1000));
}

} // namespace

const char* const TLatencyCalibration::NotHeardText
    = N_("没有在所选音源里听到校准的声音，延迟没有保存。\r\r"
         "校准只用于能听到扬声器声音的音源（麦克风对着音箱、内录线）；用耳机时不需要校准。");

TLatencyCalibration::TLatencyCalibration(TRecordInput& input)
    : m_input(input)
{
}

TLatencyCalibration::~TLatencyCalibration()
{
    Stop();
}

void TLatencyCalibration::Start(int source)
{
    Stop();
    {
        const std::lock_guard lock(m_lock);
        m_levels.clear();
        m_handed.clear();
        m_finished = false;
    }
    m_clickFile = WriteClickTrack();
    try {
        m_input.SelectInput(source, 1.0f);
        m_capture.reset(ze::recordStart(Rate, Channels, ze::RecordPause,
            [this](ze::Handle capture, const void* data, std::uint32_t bytes) {
                return OnBlock(capture, data, bytes);
            }));
        if (!m_capture.get())
            throw TRecordError(RecordErrorText(Tr("无法开始录音"), ze::lastError()), ze::lastError());
        ze::channelSetAttribute(m_capture.get(), ze::Attribute::Volume, m_input.CaptureVolume());
        // Along the capture, timed by the sound server as a mixed recording's
        // track is, so the round trip measured is the one it places by;
        // without a server, by the output.
        StreamGuard clicks(OpenAudioStream(m_clickFile, ze::StreamDecode, false));
        if (ze::recordPlayAlong(m_capture.get(), clicks.get(), TBackingAlignment::QueueMs))
            m_clicks.reset(clicks.release());
        else
            m_player.reset(OpenAudioStream(m_clickFile, 0, false));
    } catch (...) {
        Stop();
        throw;
    }
    ze::channelPlay(m_capture.get(), false);
    ze::channelPlay(m_player.get(), true);
}

std::optional<TLatencyCalibration::THanded> TLatencyCalibration::MeasureClicks(ze::Handle capture) const
{
    if (!m_player.get()) {
        ze::RecordTiming timing;
        if (!ze::recordGetTiming(capture, timing) || timing.playAlongFrame < 0)
            return std::nullopt;
        return THanded { timing.playAlongFrame, timing.nowFrame - timing.playAlongFrame };
    }
    // Only while the clicks play, as a stopped player's position no longer advances.
    if (ze::channelIsActive(m_player.get()) != ze::Activity::Playing)
        return std::nullopt;
    const auto measured = MeasurePlaybackInCapture(capture, m_player.get());
    return measured ? std::optional(THanded { measured->Position, measured->HandedFrame }) : std::nullopt;
}

bool TLatencyCalibration::OnBlock(ze::Handle capture, const void* data, std::uint32_t bytes)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_finished)
            return false;
    }
    // Without the lock, which the owner's calls need meanwhile.
    const auto handed = MeasureClicks(capture);
    const std::lock_guard lock(m_lock);
    if (handed)
        m_handed.push_back(*handed);
    if (data) {
        const auto* samples = static_cast<const std::int16_t*>(data);
        for (std::size_t i = 0; i + 1 < bytes / 2; i += Channels)
            m_levels.push_back(
                static_cast<float>(std::max(std::abs(samples[i]), std::abs(samples[i + 1]))) / 32768.0f);
    }
    const auto needed = m_handed.empty() ? 0 : m_handed.back().Frame + std::llround(ListenSeconds * Rate);
    m_finished = !data || (!m_handed.empty() && static_cast<std::int64_t>(m_levels.size()) >= needed);
    if (m_finished)
        m_changed.notify_all();
    return !m_finished;
}

bool TLatencyCalibration::Finished() const
{
    const std::lock_guard lock(m_lock);
    return m_finished;
}

bool TLatencyCalibration::WaitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, timeout, [this] { return m_finished; });
}

double TLatencyCalibration::Result()
{
    Stop();
    const std::lock_guard lock(m_lock);
    std::vector<double> delays;
    for (const std::int64_t frames : FindPattern(FindClicks(m_levels), m_handed))
        delays.push_back(static_cast<double>(frames) / Rate);
    return CheckedRoundTrip(std::move(delays));
}

double TLatencyCalibration::CheckedRoundTrip(std::vector<double> delays)
{
    if (delays.size() < NeededClicks)
        throw AppError(Tr(NotHeardText));
    std::sort(delays.begin(), delays.end());
    const double spread = delays.back() - delays.front();
    if (spread > Agreement)
        throw AppError(Tr("校准的几声“嗒”到达的延迟相差 %s ms（最多可差 %s "
                          "ms），测量不可靠，延迟没有保存。请在安静时再校准一次。",
            Milliseconds(spread), Milliseconds(Agreement)));
    const double roundTrip = delays[delays.size() / 2];
    if (roundTrip <= 0)
        throw AppError(
            Tr("校准测得的延迟是 %s ms：声音不会在放出之前就被录到，测量有误，延迟没有保存。请再校准一次。",
                Milliseconds(roundTrip)));
    if (roundTrip > LongestRoundTrip)
        throw AppError(Tr("校准测得的延迟是 %s ms，超过 %s 秒，不是扬声器到音源的延迟，延迟没有保存。",
            Milliseconds(roundTrip), std::to_string(static_cast<int>(LongestRoundTrip))));
    return roundTrip;
}

void TLatencyCalibration::Stop()
{
    // The capture first: its callback reads the player's position.
    m_capture.reset();
    m_player.reset();
    m_clicks.reset();
    if (!m_clickFile.empty()) {
        std::error_code error;
        std::filesystem::remove(m_clickFile, error);
        m_clickFile.clear();
    }
}
