#pragma once
// The recording part of the engine's interface, read as part of engine.h
// (which includes it, and which the rest of the program includes): the
// contracts stated there hold here too.

#include "engine/engine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zv::engine {

// Recording. Capture devices are the sound server's sources when SDL would
// play through a server (PulseAudio, or PipeWire's Pulse service) and one
// answers: its monitors ("Monitor of ...") among them, which record what the
// machine plays. They are captured through the server's own client library,
// in blocks of about 23 ms, with the server's figures for their timing.
// Otherwise they are SDL's capture devices (SDL_AUDIODRIVER chooses). A
// capture is a channel of 16-bit PCM at the rate and channel count it was
// started with: it can be read with channelGetData, be a mixer's source and
// feed an encoder; it has no length and cannot seek.
//
// Its data: the device's thread applies the input volume to each block and
// hands it to the capture's own thread, which keeps it for reading (up to a
// minute; a block that finds the buffer full is dropped). A capture with a
// callback or an encoder that is no mixer's source is then read by that
// thread itself: the block goes through the channel's effects, its encoder
// and its syncs as it arrives, and nothing is left to read. So plain
// recording needs no loop: encodeStart on the capture, and every captured
// byte reaches the encoder from the capture's thread. Otherwise the blocks
// wait for channelGetData or the mixer: a read returns what is buffered (0,
// not the end, when nothing is yet), and recordWaitData waits for the next
// block without spinning. A decode mixer with a capture among its sources
// delivers only as many frames as the capture has buffered (0 when none),
// so the other sources stay in step with what was captured: pull it after
// each block (an encoder on the mixer gets the mix). An encoder on a capture
// that is a mixer's source receives nothing.
//
// Play, pause and stop: channelPlay resumes a paused capture (restart is
// ignored), channelPause pauses it, channelStop ends it for good (what is
// buffered can still be read; then the data ends with Ended). channelIsActive
// tells Playing while it captures, Paused, or Stopped. streamFree stops it
// and frees it; it waits for the capture's callback in progress unless
// called from it, so do not free a capture while holding up its callback
// (from a sync callback of a mixer its callback pulls, say). Stopping and
// freeing one of SDL's devices also wait until its next block has come, as
// SDL's PulseAudio driver notices a closing device only then.
//
// A capture that receives nothing for CaptureStallSeconds while it captures
// (its source never sends, or went away: a server's stream ends with its
// source rather than move to another) ends by itself: it stops as
// channelStop stops it, and its callback is called once with no data (data
// null, bytes 0).
//
// Attribute::Volume on a capture is its input volume: a gain applied to
// every sample as it is captured, so the callback, the buffer, an encoder and
// a mixer all get it (a mixer does not apply it again). A change takes effect
// from the next block on, moving across that block. It cannot slide
// (BadParameter).
struct RecordDeviceInfo {
    std::string name;
    bool enabled = true; // every listed device can be recorded from
};
// The capture devices now, in the order recordInit numbers them. Needs no
// init: it starts SDL's audio itself when nothing holds it. Empty with
// NoDevice when SDL's audio cannot start. Which device is the sound server's
// default is not told; DefaultDevice records from it.
std::vector<RecordDeviceInfo> recordGetDevices();
// Chooses the device later captures open: an index of recordGetDevices or
// DefaultDevice. AlreadyInitialised until recordFree; NoDevice for an index
// out of range or when SDL's audio cannot start.
bool recordInit(int device);
// Forgets the device (NotInitialised when none was chosen). Captures that
// run go on; shutdown frees them and the device.
bool recordFree();

inline constexpr int CaptureStallSeconds = 5;

// Start flag: the capture starts paused; channelPlay starts it.
inline constexpr std::uint32_t RecordPause = 0x10;
// Called on the capture's own thread (never SDL's) with each block as it is
// delivered, holding no lock: it may call the engine, pull a mixer the
// capture is a source of, pause, stop or free the capture. Returning false
// stops the capture, as channelStop does.
using RecordCallback = std::function<bool(Handle capture, const void* data, std::uint32_t bytes)>;
// Opens the device recordInit chose and starts capturing. rate 1..384000,
// channels 1 or 2, flags RecordPause; callback may be empty. NotInitialised
// before init or recordInit; BadParameter; NoDevice when the device cannot
// be opened.
Handle recordStart(int rate, int channels, std::uint32_t flags, RecordCallback callback);
// Bytes buffered for reading; -1 with BadHandle for anything but a capture.
std::int64_t recordGetAvailable(Handle capture);
// Where a capture stands in time, for placing what the output plays against
// what the source hears. Frames count as the capture's position counts them.
struct RecordTiming {
    // The capture's frame the source takes in at this moment: by the sound
    // server's timing (its indexes and its source's latency, asked afresh),
    // or without a server the frames delivered so far (read or waiting).
    std::int64_t nowFrame = 0;
    // Seconds within which the sound the source has taken in so far is
    // delivered: what it holds now, or the latency it is configured for (a
    // source that sends in blocks holds up to that) where that is longer, as
    // the server tells; -1 without a server.
    double inputLatency = -1;
    // The play-along's frame (recordPlayAlong) that the server's output takes
    // at the same moment; -1 without a play-along, or before the output has
    // taken any of it.
    std::int64_t playAlongFrame = -1;
};
// Any thread; asks the sound server, a few milliseconds. BadHandle for
// anything but a capture; Ended once it has stopped.
bool recordGetTiming(Handle capture, RecordTiming& timing);
// Waits up to timeoutMs for bytes to read, holding no lock, and returns the
// bytes buffered: 0 at the timeout; -1 with Ended at once when the capture
// has stopped (or is freed meanwhile) with nothing left, or with BadHandle
// for anything but a capture.
std::int64_t recordWaitData(Handle capture, std::uint32_t timeoutMs);
// Plays channel aloud on the sound server's default output beside the
// capture, on the capture's own connection, so where each of its frames
// sounds is known on the capture's clock (RecordTiming::playAlongFrame). The
// channel must be a decode channel at the capture's rate and channel count;
// the capture pulls it from then on (read it nowhere else; it plays silence
// once it ends) and keeps it until the capture is freed. It starts and
// pauses with the capture. The server keeps about queueMs of it queued:
// little where its timing must follow it closely (its output then plays in
// small blocks, the steps its timing moves by), more where only the sound
// counts (a loaded machine then does not starve it). Before the capture
// starts; once. BadHandle; BadParameter for a playable channel, another
// format or a queue outside 10..2000 ms; NoDevice when the capture is not the
// sound server's (SDL's captures cannot).
bool recordPlayAlong(Handle capture, Handle channel, std::uint32_t queueMs);

} // namespace zv::engine
