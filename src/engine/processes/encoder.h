#pragma once
// An external encoder program fed through its standard input: a WAV header
// with unknown sizes, then 16-bit PCM. It runs as a ChildProcess: without a
// shell, in a process group of its own, so that ending it also ends whatever
// it started.
//
// Any thread may call any member; one encoder's calls take turns, and a write
// that waits for the encoder keeps the others waiting.

#include "engine/engine.h"
#include "engine/processes/child_process.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zv::engine {

// An encoder that takes no data, or does not finish once its input is
// closed, for this long hangs: it is ended and counts as failed. Tests hand
// launch and start a shorter one.
inline constexpr std::chrono::milliseconds EncoderStallTimeout = std::chrono::seconds(15);

class Encoder {
public:
    // Starts the program without handing it anything yet, so that its
    // start-up can overlap the work that tells the format. argv[0] is the
    // program; without a '/' it is looked up on PATH. Returns nullptr with
    // EncoderStart recorded when it cannot be started.
    static std::shared_ptr<Encoder> launch(
        const std::vector<std::string>& argv, std::chrono::milliseconds stallTimeout = EncoderStallTimeout);
    // launch, then begin. BadParameter for a format no WAV header can hold.
    static std::shared_ptr<Encoder> start(const std::vector<std::string>& argv, int rate, int channels,
        std::chrono::milliseconds stallTimeout = EncoderStallTimeout);
    // Makes every encoder launched before the call give up at once: a write
    // stops waiting and fails, stop stops waiting and ends the encoder (asked
    // to terminate, killed after a short grace) with EncoderFailed.
    // Encoders launched later are not affected. Async-signal-safe (it is
    // ChildProcess::abortAll).
    static void abortAll();
    ~Encoder(); // stops the encoder if it still runs

    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Hands over the WAV header of 16-bit PCM at this rate and channel
    // count; write() then hands over the PCM. False with BadParameter for a
    // format no WAV header can hold, or when the header has been sent already.
    bool begin(int rate, int channels);
    // After begin. False once the encoder no longer takes data: it exited,
    // closed its input, was aborted, or took nothing for the stall timeout
    // (it is then ended, and stop reports EncoderWrite).
    bool write(const void* data, std::size_t bytes);
    // Closes the input and waits for the encoder to exit. False, with
    // EncoderFailed or EncoderWrite recorded, unless it took every byte and
    // exited with status 0. One that does not exit within the stall timeout
    // is ended and counts as EncoderFailed. Only the first call waits; later
    // ones repeat its result. Before begin the encoder has no file to finish:
    // it is ended at once, and that counts as EncoderFailed.
    bool stop(std::string* errorOutput);
    bool active() const;

private:
    Encoder(std::unique_ptr<ChildProcess> child, std::chrono::milliseconds stallTimeout);

    bool send(const unsigned char* data, std::size_t bytes);
    void giveUp(int reason);
    bool flush();
    void finish();

    // Guards every member, so the data path, the is-active query and stop
    // may come from different threads.
    mutable std::mutex m_mutex;
    std::unique_ptr<ChildProcess> m_child; // until finished
    std::chrono::milliseconds m_stallTimeout;
    std::vector<unsigned char> m_pending; // batched for the next write
    bool m_taking = true; // every byte so far reached the encoder
    bool m_begun = false; // the WAV header has been sent
    bool m_finished = false;
    int m_endReason = Ok; // why we ended it, if we did
    int m_error = Ok; // of finishing
    std::string m_errorText;
};

} // namespace zv::engine
