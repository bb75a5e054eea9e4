#pragma once
// The cut job's host in the program: the progress window, the windows a cut
// disables, the completion question through the dialogs service and the file
// manager. GUI thread only.

#include "jobs/job_host.h"

#include <QDBusConnection>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class TCutterProgressForm;

class TWidgetJobHost : public TJobHost {
public:
    // Both windows outlive the host.
    TWidgetJobHost(QWidget& mainWindow, TCutterProgressForm& progressForm);

    // The equalizer window, disabled and enabled with the main window; none
    // until it exists.
    void SetEqualizerWindow(QWidget* window) { m_equalizerWindow = window; }

    void SetProgress(int percent) override;
    int GetProgress() const override;
    void SetTexts(const std::string& caption, const std::string& text) override;
    // Not modal, centred on the main window.
    void ShowProgress() override;
    void HideProgress() override;
    void DisableWindows() override;
    void EnableWindows() override;
    // Throws TJobCancelled once the progress window's Cancel was asked for.
    void ProcessEvents() override;
    // Yes/No with Yes as the default.
    bool AskShowFile(const std::string& caption, const std::string& text) override;
    // Asks the desktop's file manager over D-Bus to select the file; opens
    // its folder with the desktop's default handler instead when no file
    // manager answers, and when that fails too, says where the file is in a
    // message. Does not wait for the file manager.
    void ShowFile(const std::string& path) override;
    // What opens a folder when no file manager answers; true when it could.
    // QDesktopServices::openUrl unless set.
    void SetFolderOpener(std::function<bool(const QUrl&)> opener) { m_folderOpener = std::move(opener); }
    // The bus ShowFile looks for the file manager on; the session bus, which
    // is connected only then, unless set.
    void SetFileManagerBus(const QDBusConnection& bus) { m_fileManagerBus = bus; }

private:
    void SetWindowsEnabled(bool enabled);

    QWidget& m_mainWindow;
    TCutterProgressForm& m_progressForm;
    QPointer<QWidget> m_equalizerWindow;
    std::optional<QDBusConnection> m_fileManagerBus;
    std::function<bool(const QUrl&)> m_folderOpener;
};
