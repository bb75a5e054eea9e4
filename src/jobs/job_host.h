#pragma once
// What the cut job needs of the windows around it. The GUI implements it with
// the progress window, the main window and the equalizer window; the CLI on
// the terminal; tests fake it. Called on the thread that runs the cut.

#include <exception>
#include <string>

// The question a finished job asks: done (e.g. "剪切完成"), where the file
// went, and whether to show its folder.
std::string CompletionQuestion(const std::string& done, const std::string& path);

class TJobHost {
public:
    virtual ~TJobHost() = default;

    virtual void SetProgress(int percent) = 0;
    virtual int GetProgress() const = 0;
    virtual void SetTexts(const std::string& caption, const std::string& text) = 0;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    // The main and equalizer windows, so no second cut starts while one runs.
    virtual void DisableWindows() = 0;
    virtual void EnableWindows() = 0;
    // Keeps the interface painted and answering: called when the whole
    // percentage changes and at least every few tens of milliseconds of
    // work. May throw to end the job (an interrupt, or TJobCancelled when
    // the user cancelled it); the job then removes its unfinished file.
    virtual void ProcessEvents() = 0;
    // The completion question (CompletionQuestion, maybe after a note),
    // asked after HideProgress, while the windows are still disabled; true
    // for Yes.
    virtual bool AskShowFile(const std::string& caption, const std::string& text) = 0;
    // Shows the file in the file manager, selected.
    virtual void ShowFile(const std::string& path) = 0;
};

// What ProcessEvents throws when the user cancelled the job; the job says so
// in its own words (a CancelledError).
class TJobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the job was cancelled"; }
};

// Gives up the job's encoders at once, however they are blocked, so the job
// ends within moments, and throws TJobCancelled.
[[noreturn]] void CancelJob();
