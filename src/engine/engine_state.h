#pragma once
// The handle table behind engine.h and the locking its entry points share.
//
// Locks, in the order a thread may take them:
// 1. A channel's own lock (Channel::mutex()) guards the channel: data path,
//    effects, syncs, playback. Its sync callbacks run with it held, so a
//    callback may call the engine again; freeing a channel takes the lock, so
//    it waits for a callback in progress, and after it no callback of the
//    channel runs. A channel that reads another directly (a tempo stream its
//    source) shares that one's lock.
// 2. The engine's lock (EngineLock) guards the tables. It is held only
//    briefly and taken last: never while waiting for a channel's lock.
// 3. Locks private to one object (the output's queue, a capture buffer) are
//    leaves: nothing is called with them held.
//
// Channels that pull other channels they do not share a lock with (a mixer
// its sources) take the puller's lock before the pulled one's, never the
// other way round. So a call that concerns both a mixer and one of its
// sources finds the mixer under the engine's lock, lets it go, locks the
// mixer and then the source. A source's sync callback runs on the pulling
// thread with both held; the locks are recursive, so it may add sources to
// the same mixer, set their envelopes, remove or free them (its own source
// included) and open files, all without waiting for another thread.
//
// A capture device's thread hands captured blocks to its channel's own
// thread through a buffer under a leaf lock; that thread keeps them for
// reading (the channel's lock, then the buffer's) and runs its per-block
// callback holding no lock. So a capture channel can be a mixer's source:
// whoever pulls the mixer reads it like any other source (the mixer's lock,
// the channel's, the buffer's), and the per-block callback may pull the mixer
// itself.

#include "engine/capture/capture_devices.h"
#include "engine/engine.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zv::engine {

class Channel;
class Effect;
class Encoder;
class Output;
class SdlAudioSubsystem;

struct EffectEntry {
    Handle channel;
    EffectType type;
    std::shared_ptr<Channel> owner;
    std::shared_ptr<Effect> effect;
};

struct EncoderEntry {
    Handle channel; // 0 while launched but not attached
    std::shared_ptr<Encoder> encoder;
};

// Everything the engine's lock guards.
struct EngineState {
    bool initialised = false;
    Handle lastHandle = 0;
    std::unique_ptr<Output> output;
    std::unordered_map<Handle, std::shared_ptr<Channel>> channels;
    std::unordered_map<Handle, EffectEntry> effects;
    std::unordered_map<Handle, EncoderEntry> encoders;
    // Each mixer's source and its mixer: kept in step with the mixer's own
    // list under the mixer's lock; a freed source's entry goes with its
    // handle.
    std::unordered_map<Handle, Handle> mixerOf;
    // The capture device recordInit chose. For one of SDL's, SDL's audio
    // stays up meanwhile, so captures open without starting it.
    std::optional<CaptureDeviceEntry> recordDevice;
    std::unique_ptr<SdlAudioSubsystem> recordSubsystem;

    // Handles are never reused, so a stale handle can only fail.
    Handle newHandle();
};

// The engine's lock, held for the object's life, and the way to the tables.
class EngineLock {
public:
    EngineLock();
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    EngineState& operator*() const;
    EngineState* operator->() const { return &**this; }

private:
    std::lock_guard<std::mutex> m_lock;
};

// The channel of a handle; empty with BadHandle recorded when there is none.
std::shared_ptr<Channel> lookupChannel(Handle handle);

// A channel found by its handle and locked for the rest of the call. Empty,
// with BadHandle recorded, when the handle is stale or the channel was freed
// while the call waited for its lock.
class LockedChannel {
public:
    explicit LockedChannel(Handle handle);

    explicit operator bool() const { return m_channel != nullptr; }
    Channel* operator->() const { return m_channel.get(); }
    Channel& operator*() const { return *m_channel; }
    const std::shared_ptr<Channel>& shared() const { return m_channel; }

private:
    std::shared_ptr<Channel> m_channel;
    std::unique_lock<std::recursive_mutex> m_lock; // released before the channel
};

// The output frame being heard now; 0 without an output.
std::int64_t heardFrame();

// Gives a new channel its handle and, when it is playable, a place in the
// output's mix. NotInitialised before init.
Handle addChannel(std::shared_ptr<Channel> channel);

} // namespace zv::engine
