#pragma once
// The host of a cut or a join on a terminal: a progress bar on standard error
// when that is a terminal, no windows, and a completion question answered No
// (the caller prints the written path instead).

#include "base/translation.h"
#include "jobs/job_host.h"

#include <string>

class TTerminalJobHost : public TJobHost {
public:
    // interruptedText: the error that ends the job once the user interrupts it.
    explicit TTerminalJobHost(std::string interruptedText = Tr("剪切已中断，输出文件没有写成。"));

    void SetProgress(int percent) override;
    int GetProgress() const override { return m_progress; }
    void SetTexts(const std::string& caption, const std::string& text) override;
    void ShowProgress() override;
    void HideProgress() override;
    void DisableWindows() override { }
    void EnableWindows() override { }
    // Ends the job with an error once the user interrupted the program, so
    // the job removes its unfinished file on the way out. Cheap: a join asks
    // once per block.
    void ProcessEvents() override;
    bool AskShowFile(const std::string& caption, const std::string& text) override;
    void ShowFile(const std::string&) override { }

    // True once the job reported a finished file.
    bool Completed() const { return m_completed; }

    // Makes SIGINT, SIGTERM and SIGHUP interrupt the job instead of killing
    // the program mid-file: the engine gives up its encoders at once, however
    // they are blocked, and the job fails at its next look. Spawned encoders
    // still get the default action.
    static void CatchInterrupts();

private:
    void Draw() const;

    bool m_drawBar;
    bool m_shown = false;
    bool m_completed = false;
    int m_progress = 0;
    std::string m_text;
    std::string m_interruptedText;
};
