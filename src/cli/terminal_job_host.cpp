/*
 * Hosts a job on a terminal. SetProgress stores the percent, and Draw shows it as a bar on
 * standard error, but only while the bar is shown and standard error is a terminal. HideProgress
 * ends the bar's line. The signal handler sets a flag and aborts the engine's encoders, and
 * ProcessEvents, which the job calls, turns that flag into an AppError. AskShowFile records
 * completion and declines.
 */
#include "terminal_job_host.h"

#include "base/app_error.h"
#include "engine/engine.h"

#include <csignal>

#include <iostream>
#include <unistd.h>
#include <utility>

namespace {
constexpr int BarWidth = 30;
}

TTerminalJobHost::TTerminalJobHost(std::string interruptedText)
    : m_drawBar(isatty(STDERR_FILENO) == 1)
    , m_interruptedText(std::move(interruptedText))
{
}

void TTerminalJobHost::SetProgress(int percent)
{
    m_progress = percent;
    Draw();
}

void TTerminalJobHost::SetTexts(const std::string&, const std::string& text)
{
    m_text = text;
}

void TTerminalJobHost::ShowProgress()
{
    m_shown = true;
    Draw();
}

void TTerminalJobHost::HideProgress()
{
    // A newline is written only when a bar was actually drawn, so the cursor leaves the bar's
    // line.
    if (m_shown && m_drawBar)
        std::cerr << '\n' << std::flush;
    m_shown = false;
}

bool TTerminalJobHost::AskShowFile(const std::string&, const std::string&)
{
    m_completed = true;
    return false;
}

void TTerminalJobHost::Draw() const
{
    if (!m_shown || !m_drawBar)
        return;
    // At 50 percent, 50 * 30 / 100 = 15 of the 30 cells are filled.
    const int filled = m_progress * BarWidth / 100;
    // The carriage return goes back to the start of the line, so each draw overwrites the previous
    // bar.
    std::cerr << '\r' << m_text << " [" << std::string(static_cast<std::size_t>(filled), '#')
              << std::string(static_cast<std::size_t>(BarWidth - filled), '-') << "] " << m_progress << '%'
              << std::flush;
}

namespace {
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    // The flag is set before the encoders are aborted, so a job woken by the abort already sees
    // it.
    g_interrupted = 1;
    zv::engine::encodeAbortAll();
}
} // namespace

void TTerminalJobHost::CatchInterrupts()
{
    struct sigaction action { };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
}

void TTerminalJobHost::ProcessEvents()
{
    // Returns at once while no signal came, so the only cost is one flag read.
    if (!g_interrupted)
        return;
    // An encoder started since the signal is given up too.
    zv::engine::encodeAbortAll();
    throw AppError(m_interruptedText);
}
