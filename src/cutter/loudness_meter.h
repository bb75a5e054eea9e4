#pragma once
// The loudness of a source file and of any segment of it, for showing beside
// the cut points as they move: one full decode on a thread of the object's
// own, from the moment it is made, keeps EBU R128's blocks (see
// loudness_blocks.h); a segment is then measured from them at once, however
// long the file.
//
// Threads: the measuring thread stores the blocks under a lock and posts
// onDone through the PostToGui given, once, when they are complete or the
// file turned out unreadable; everything else runs on the owner's thread.
// Destroying the object stops the decode and waits for its thread; a notice
// still queued then is dropped.

#include "base/gui_post.h"
#include "effects/loudness_blocks.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class TLoudnessMeter {
public:
    TLoudnessMeter(std::string path, PostToGui post, std::function<void()> onDone);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    bool Complete() const;
    bool Failed() const;
    // Once Complete: the whole file, and the segment [startMs, endMs];
    // none before.
    std::optional<TLoudness> File() const;
    std::optional<TLoudness> Segment(std::uint32_t startMs, std::uint32_t endMs) const;

private:
    void Measure();

    const std::string m_path;
    const PostToGui m_post;
    const std::function<void()> m_onDone;
    // Set on the owner's thread when the object goes; read there by the
    // notice posted from the measuring thread.
    const std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::atomic<bool> m_cancel { false };

    mutable std::mutex m_mutex; // guards the three below
    std::optional<TLoudnessBlocks> m_blocks;
    TLoudness m_file;
    bool m_failed = false;

    std::thread m_thread; // last: starts once everything above exists
};
