/*
 * Adapts the job interface to the program's widgets. Progress calls go straight to the progress
 * form; enabling covers the main window and the equalizer window while it exists. ProcessEvents
 * services the interface and turns a Cancel click or Esc into CancelJob. ShowFile asks a file
 * manager without waiting and falls back to opening the folder, then to a message.
 */
#include "jobs/ui/widget_job_host.h"

#include "base/dialogs_service.h"
#include "base/translation.h"
#include "jobs/ui/cutter_progress_form.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

TWidgetJobHost::TWidgetJobHost(QWidget& mainWindow, TCutterProgressForm& progressForm)
    : m_mainWindow(mainWindow)
    , m_progressForm(progressForm)
{
}

void TWidgetJobHost::SetProgress(int percent)
{
    m_progressForm.SetProgress(percent);
}

int TWidgetJobHost::GetProgress() const
{
    return m_progressForm.GetProgress();
}

void TWidgetJobHost::SetTexts(const std::string& caption, const std::string& text)
{
    m_progressForm.SetTexts(QString::fromStdString(caption), QString::fromStdString(text));
}

void TWidgetJobHost::ShowProgress()
{
    m_progressForm.ShowCentredOn(&m_mainWindow);
}

void TWidgetJobHost::HideProgress()
{
    m_progressForm.hide();
}

void TWidgetJobHost::DisableWindows()
{
    SetWindowsEnabled(false);
}

void TWidgetJobHost::EnableWindows()
{
    SetWindowsEnabled(true);
}

void TWidgetJobHost::SetWindowsEnabled(bool enabled)
{
    m_mainWindow.setEnabled(enabled);
    // QPointer turns null once the equalizer window is destroyed, so it is skipped rather than
    // touched.
    if (m_equalizerWindow)
        m_equalizerWindow->setEnabled(enabled);
}

void TWidgetJobHost::ProcessEvents()
{
    // Events run first, so a Cancel or Esc given since the last call is seen now; the visibility
    // test ignores a request left from a window already hidden.
    QCoreApplication::processEvents();
    if (m_progressForm.isVisible() && m_progressForm.CancelRequested())
        CancelJob();
}

bool TWidgetJobHost::AskShowFile(const std::string& caption, const std::string& text)
{
    return Dialogs().question(caption, text, true);
}

void TWidgetJobHost::ShowFile(const std::string& path)
{
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    // Without a file manager the desktop's handler for folders may still
    // show it; without either the user is told where the file is.
    const auto openFolder = [folder, file, opener = m_folderOpener] {
        if (!(opener ? opener(folder) : QDesktopServices::openUrl(folder)))
            Dialogs().message(Tr("无法打开文件所在的目录。文件保存在：\r%s", file.toStdString()));
    };
    QDBusConnection bus = m_fileManagerBus ? *m_fileManagerBus : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, passed empty.
    call << QStringList { QUrl::fromLocalFile(file).toString() } << QString();
    // Asynchronous: starting a file manager may take seconds. The answer
    // comes on the GUI thread.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, [openFolder](QDBusPendingCallWatcher* finished) {
            // An error reply, as when no file manager owns the name, falls back to opening the
            // folder.
            if (finished->isError())
                openFolder();
            finished->deleteLater();
        });
}
