/*
 * Mixes decode channels into 16-bit stereo: readFrames asks render for a bounded number of frames,
 * render walks the sources in the order they were added and lets each source's Voice add its
 * frames into the float sum m_sum, and readFrames rounds that sum to 16-bit samples. Entries are
 * held by unique_ptr, so a reference to one stays valid while callbacks append during the walk.
 * m_rendering and m_block are the state the walk shares with addSource, removeSource and
 * releaseSources: while it is set, new sources start at the block's cursor, and removed entries
 * are only marked.
 */
#include "engine/mixing/mixer.h"

#include "engine/error.h"

#include <algorithm>
#include <cmath>

namespace zv::engine {
namespace {

// Upper bound on the frames one read mixes, so a huge request does not
// become a huge buffer.
constexpr std::size_t MaxReadFrames = 8192;
// Every mix frame is stereo, so m_sum holds MixChannels x MaxReadFrames floats, enough for the
// largest read.
constexpr int MixChannels = 2;

} // namespace

std::shared_ptr<Mixer> Mixer::create(int rate, std::uint32_t flags)
{
    // Key is private to Mixer, so create is the only way to construct one from outside the class.
    return std::make_shared<Mixer>(Key {}, rate, flags);
}

Mixer::Mixer(Key, int rate, std::uint32_t flags)
    : Channel((flags & StreamDecode) != 0)
    , m_info { rate, MixChannels, "mixer", "pcm_s16le" }
    , m_endWhenEmpty((flags & MixerEndWhenEmpty) != 0)
    , m_sum(MixChannels * MaxReadFrames)
{
}

Mixer::~Mixer()
{
    releaseSources();
}

bool Mixer::seekFrames(std::int64_t frame)
{
    // Shifting each source's start and voice by the same delta keeps its place relative to the
    // mix: at position 1000, a source starting at 1500 still waits 500 frames after a seek to 0,
    // now from start 500.
    const std::int64_t delta = frame - m_position;
    for (const auto& source : m_sources) {
        const std::lock_guard lock(source->channel->mutex());
        source->start += delta;
        source->voice.renumber(delta);
    }
    m_position = frame;
    return true;
}

std::int64_t Mixer::readFrames(std::int16_t* out, std::size_t frames)
{
    // From a source's callback: the mix would run inside itself.
    if (m_rendering)
        return fail(BadParameter, std::int64_t { -1 });
    // The request is capped at MaxReadFrames because m_sum holds no more.
    const std::size_t produced = render(std::min(frames, MaxReadFrames));
    for (std::size_t i = 0; i < MixChannels * produced; ++i) {
        // A full-scale 1.0 becomes 32768 and is clamped to 32767, and -1.0 stays -32768; sums of
        // overlapping sources beyond full scale are clipped the same way.
        const float scaled = std::nearbyint(m_sum[i] * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
    m_position += static_cast<std::int64_t>(produced);
    return static_cast<std::int64_t>(produced);
}

std::int64_t Mixer::readableFrames()
{
    std::int64_t readable = Unlimited;
    for (const auto& source : m_sources) {
        if (source->removed)
            continue;
        Channel& channel = *source->channel;
        const std::lock_guard lock(channel.mutex());
        if (channel.activity() != Activity::Playing)
            continue;
        const std::int64_t frames = source->voice.readableFrames(channel);
        if (frames != Unlimited)
            readable = std::min(readable, std::max<std::int64_t>(0, source->start - m_position) + frames);
    }
    return readable;
}

std::size_t Mixer::render(std::size_t frames)
{
    std::fill_n(m_sum.begin(), MixChannels * frames, 0.0f);
    // addSource reads m_block.cursor while m_rendering is set, so a source added by a callback in
    // this walk starts within this block.
    m_block = MixBlock { m_sum.data(), frames, m_position, m_position, m_position };
    m_rendering = true;
    std::size_t lastEnd = 0;
    // By index: callbacks may add sources, which join this block.
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        // The reference stays valid if a callback appends to m_sources, since the vector holds
        // pointers to the entries.
        Source& source = *m_sources[i];
        if (source.removed)
            continue;
        bool endedHere = false;
        {
            Channel& channel = *source.channel;
            const std::lock_guard lock(channel.mutex());
            const bool wasLive = channel.activity() == Activity::Playing;
            const std::size_t reached = source.voice.render(channel, m_block, &source.envelope);
            source.live = !source.removed && channel.activity() == Activity::Playing;
            // Only a source that stopped playing in this block moves lastEnd, to the frame its
            // voice reached.
            if (wasLive && !source.live) {
                lastEnd = std::max(lastEnd, reached);
                endedHere = !source.removed && channel.ended();
            }
        }
        // The auto-free runs after the source's lock is released, and only for a source that
        // reached its own end, not one removed during its render.
        if (endedHere && source.autoFree)
            streamFree(source.handle);
    }
    m_rendering = false;
    // Entries removed during the walk are erased only now, when no index into the list is in use.
    std::erase_if(m_sources, [](const auto& source) { return source->removed; });
    const bool live
        = std::any_of(m_sources.begin(), m_sources.end(), [](const auto& source) { return source->live; });
    // Example: with MixerEndWhenEmpty, 1024 frames asked and the last source ending at frame 300
    // of the block, the read returns 300; with no source ending in this block and none live,
    // lastEnd is 0.
    return !m_endWhenEmpty || live ? frames : lastEnd;
}

void Mixer::addSource(Handle handle, std::shared_ptr<Channel> source, bool autoFree, std::int64_t delayFrames)
{
    // start is now plus delayFrames: a cursor of 4300 and a delay of 100 start the source at mix
    // frame 4400.
    const std::int64_t now = m_rendering ? m_block.cursor : m_position;
    const int sourceRate = source->rate();
    const int sourceChannels = source->channels();
    auto entry = std::make_unique<Source>(Source { handle, std::move(source), autoFree, now + delayFrames,
        Voice(sourceRate, sourceChannels, rate()), VolumeEnvelope {} });
    entry->voice.startAt(entry->start);
    {
        const std::lock_guard lock(entry->channel->mutex());
        // The channel points at this entry's voice, so detach clears that pointer before the entry
        // can be erased.
        entry->channel->setMixVoice(&entry->voice);
    }
    m_sources.push_back(std::move(entry));
}

Mixer::Source* Mixer::find(Handle handle) const
{
    const auto it = std::find_if(m_sources.begin(), m_sources.end(),
        [handle](const auto& source) { return source->handle == handle && !source->removed; });
    return it == m_sources.end() ? nullptr : it->get();
}

void Mixer::detach(Source& source)
{
    const std::lock_guard lock(source.channel->mutex());
    source.channel->setMixVoice(nullptr);
    source.removed = true;
    source.live = false;
}

bool Mixer::removeSource(Handle handle)
{
    Source* source = find(handle);
    if (!source)
        return false;
    detach(*source);
    // While rendering, the walk erases it when it is done.
    if (!m_rendering)
        std::erase_if(m_sources, [source](const auto& s) { return s.get() == source; });
    return true;
}

bool Mixer::setEnvelope(Handle handle, std::vector<VolumeEnvelope::Node> nodes)
{
    Source* source = find(handle);
    if (!source)
        return false;
    source->envelope.set(std::move(nodes));
    return true;
}

std::vector<Mixer::Released> Mixer::releaseSources()
{
    std::vector<Released> released;
    for (const auto& source : m_sources) {
        if (source->removed)
            continue;
        detach(*source);
        released.push_back(Released { source->handle, source->autoFree });
    }
    // While rendering, every entry is now marked removed, and render erases them after its walk.
    if (!m_rendering)
        m_sources.clear();
    return released;
}

} // namespace zv::engine
