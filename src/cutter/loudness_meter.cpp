/*
 * The constructor starts the measuring thread, which decodes the file once and stores the blocks
 * and the whole file's loudness under the mutex. The getters read under the same mutex and return
 * nothing until the blocks exist. The destructor clears the shared alive flag, sets the cancel
 * flag and joins the thread.
 */
#include "cutter/loudness_meter.h"

#include "effects/loudness_scan.h"

#include <utility>

TLoudnessMeter::TLoudnessMeter(std::string path, PostToGui post, std::function<void()> onDone)
    : m_path(std::move(path))
    , m_post(std::move(post))
    , m_onDone(std::move(onDone))
    , m_thread([this] { Measure(); })
{
}

TLoudnessMeter::~TLoudnessMeter()
{
    *m_alive = false;
    m_cancel = true;
    m_thread.join();
}

bool TLoudnessMeter::Complete() const
{
    const std::lock_guard lock(m_mutex);
    return m_blocks.has_value();
}

bool TLoudnessMeter::Failed() const
{
    const std::lock_guard lock(m_mutex);
    return m_failed;
}

std::optional<TLoudness> TLoudnessMeter::File() const
{
    const std::lock_guard lock(m_mutex);
    if (!m_blocks)
        return std::nullopt;
    return m_file;
}

std::optional<TLoudness> TLoudnessMeter::Segment(std::uint32_t startMs, std::uint32_t endMs) const
{
    const std::lock_guard lock(m_mutex);
    if (!m_blocks)
        return std::nullopt;
    return m_blocks->Measure(startMs, endMs);
}

// The measuring thread.
void TLoudnessMeter::Measure()
{
    std::optional<TLoudnessScan> scan = ScanLoudness(m_path, 0, std::nullopt, &m_cancel);
    // A cancelled scan stores and posts nothing, because the owner is being destroyed.
    if (m_cancel)
        return;
    {
        const std::lock_guard lock(m_mutex);
        if (scan) {
            m_file = scan->Blocks.Whole();
            m_blocks = std::move(scan->Blocks);
        } else {
            m_failed = true;
        }
    }
    // The owner may have let the object go by the time this runs.
    m_post([alive = m_alive, this] {
        // The lambda holds its own copy of the shared flag, so reading it stays valid after the
        // object is gone; this is used only while the flag is true.
        if (*alive && m_onDone)
            m_onDone();
    });
}
