#pragma once
// A channel fed by a capture device. The device's thread applies the input
// volume to each block and hands it to the stream's own thread, which keeps
// it for reading and then either reads it through itself (effects, encoder,
// syncs) or leaves it to the reader, and finally runs the per-block callback
// (see Recording in engine.h). The callback runs on the stream's thread,
// not the device's, so it may pause, stop or free the capture: nothing it
// calls waits for the thread it runs on. The stream's thread also watches
// for a device that has stopped delivering, and ends the capture then.
//
// Locks: the channel's lock guards the state and the reading; the two
// buffers between the threads have leaf locks of their own. The device's
// thread takes only a leaf, so the device may be paused or closed with the
// channel's lock held; the stream's thread takes the channel's lock per block
// and lets it go before the callback.

#include "engine/capture/capture_buffer.h"
#include "engine/capture/capture_devices.h"
#include "engine/mixing/channel.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zv::engine {

class CaptureStream final : public Channel, public std::enable_shared_from_this<CaptureStream> {
    struct Key {
        explicit Key() = default;
    };

public:
    // The device opens paused. nullptr with NoDevice when it cannot be opened.
    static std::shared_ptr<CaptureStream> open(
        const CaptureDeviceEntry& device, int rate, int channels, RecordCallback callback);
    CaptureStream(Key, int rate, int channels, RecordCallback callback);
    // Closes the capture if close() has not.
    ~CaptureStream() override;

    // Starts the stream's thread, and the device unless paused. Once, after
    // the stream has its handle.
    void start(Handle handle, bool paused);

    const ChannelInfo& info() const override { return m_info; }
    std::int64_t lengthFrames() override { return -1; }
    // The frames read so far.
    std::int64_t positionFrames() override { return m_position; }
    // A capture cannot seek (BadPosition).
    bool seekFrames(std::int64_t frame) override;
    std::int64_t readFrames(std::int16_t* out, std::size_t frames) override;
    // What is buffered while the capture runs or pauses; once stopped,
    // everything up to the end (what was left).
    std::int64_t readableFrames() override;
    // Volume is the input volume, applied to the samples as they arrive.
    bool setAttribute(Attribute attribute, float value) override;
    bool getAttribute(Attribute attribute, float& value) const override;

    // The channel's lock held. Resume and pause fail with Ended once stopped.
    bool resumeCapture();
    bool pauseCapture();
    // Ends the capture for good: the device closes; what is buffered can
    // still be read, and then the data ends.
    void stopCapture();
    // Playing while capturing, Paused, or Stopped.
    Activity captureActivity() const { return m_state; }
    // Bytes waiting to be read.
    std::uint64_t bufferedBytes() const;
    // The channel's lock held. False with Ended once stopped.
    bool timing(RecordTiming& timing);
    // The channel's lock held: plays source through the device (see
    // recordPlayAlong), which holds it from then on. False with NoDevice
    // when the device cannot, Ended once stopped.
    bool playAlong(std::shared_ptr<Channel> source, int queueMs);

    // Any thread, no lock held: waits up to timeout for bytes to read and
    // returns how many there are (0 at the timeout), or nullopt once the
    // capture has stopped (or been freed) with nothing left.
    std::optional<std::uint64_t> waitForData(std::chrono::milliseconds timeout);

    // After markFreed, without the channel's lock: closes the device and
    // ends the stream's thread, waiting for its callback in progress unless
    // called from that callback.
    void close();

private:
    // The device's thread.
    void captured(const std::int16_t* samples, std::size_t count);
    // The stream's thread: one block. False once the stream is freed.
    bool deliver(std::vector<std::int16_t>& block);
    // The stream's thread, when no block came for a while: ends a capture
    // that has received nothing for CaptureStallSeconds and tells its
    // callback. False once the stream is freed.
    bool watch();

    ChannelInfo m_info;
    RecordCallback m_callback;
    Handle m_handle = 0;
    Activity m_state = Activity::Paused;
    std::int64_t m_position = 0;
    std::unique_ptr<CaptureDevice> m_device;
    std::thread m_thread;
    // Since when nothing has arrived while capturing.
    std::chrono::steady_clock::time_point m_quietSince;

    std::atomic<float> m_gain { 1.0f };
    float m_appliedGain = 1.0f; // the device's thread only
    bool m_capturedAny = false; // the device's thread only
    std::vector<std::int16_t> m_scaled; // the device's thread only

    // From the device's thread to the stream's; shared, as a thread that
    // frees its own stream outlives it.
    std::shared_ptr<CaptureBuffer> m_incoming;
    CaptureBuffer m_buffered; // waiting to be read
};

} // namespace zv::engine
