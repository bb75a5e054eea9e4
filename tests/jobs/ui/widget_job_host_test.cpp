/*
 * Checks the Qt job host: it disables the main and equalizer windows during a job and shows the
 * progress form, it asks its completion question through the dialog layer with Yes preselected,
 * and its ShowFile reveals a saved file. ShowFile first calls a FakeFileManager registered on a
 * private dbus-daemon bus. Once that service name is dropped, the host opens the containing folder
 * through QDesktopServices instead. With neither a bus nor a working folder opener, it tells the
 * user where the file is. Each test builds its own windows and host, so no state carries over.
 */
#include "jobs/ui/widget_job_host.h"

#include "jobs/ui/cutter_progress_form.h"
#include "support/fake_dialogs.h"
#include "support/opened_urls.h"
#include "support/temp_dir.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <gtest/gtest.h>

using namespace zvtest;

namespace {

TEST(WidgetJobHost, ACutDisablesBothWindowsAndShowsTheProgressWindow)
{
    QWidget mainWindow;
    QWidget equalizer;
    TCutterProgressForm progress;
    // The host gets the main window and progress form at construction; the equalizer is attached
    // separately, and the other tests never attach one.
    TWidgetJobHost host(mainWindow, progress);
    host.SetEqualizerWindow(&equalizer);
    mainWindow.show();

    // DisableWindows must reach both the main window and the equalizer set above.
    host.DisableWindows();
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_FALSE(equalizer.isEnabled());
    host.SetTexts("正在剪切", "正在剪切，请稍等……");
    // The percentage is kept before the form is shown and read back unchanged by GetProgress.
    host.SetProgress(37);
    host.ShowProgress();
    EXPECT_TRUE(progress.isVisible());
    // The progress form stays enabled while the windows around it are disabled, so it can still
    // take input.
    EXPECT_TRUE(progress.isEnabled());
    // The first text of SetTexts becomes the window title; the second is not checked here.
    EXPECT_EQ(progress.windowTitle(), "正在剪切");
    EXPECT_EQ(host.GetProgress(), 37);

    // Teardown runs in reverse order: the form is hidden, then the windows are enabled again.
    host.HideProgress();
    host.EnableWindows();
    EXPECT_FALSE(progress.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(equalizer.isEnabled());
}

TEST(WidgetJobHost, TheCompletionQuestionDefaultsToYes)
{
    QWidget mainWindow;
    TCutterProgressForm progress;
    TWidgetJobHost host(mainWindow, progress);
    ScopedFakeDialogs dialogs;
    // The dialog layer answers each box from this list in turn: Yes to the first question, No to
    // the second.
    dialogs->replies = { true, false };
    const std::string question = CompletionQuestion("剪切完成", "/music/a.mp3");
    EXPECT_TRUE(host.AskShowFile("剪切完成", question));
    EXPECT_FALSE(host.AskShowFile("剪切完成", question));
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[0].caption, "剪切完成");
    EXPECT_EQ(dialogs->boxes[0].text, "剪切完成，文件保存为：\r/music/a.mp3\r\r要打开文件所在目录吗？");
    // defaultYes records that Yes was preselected, whatever reply was given.
    EXPECT_TRUE(dialogs->boxes[0].defaultYes);
}

// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // URIs from the last ShowItems call; empty until the program side calls it.
    QStringList shown;
    QString startupId;

public slots:
    // Exported as a D-Bus method by ExportAllSlots at registration; it only records its arguments.
    void ShowItems(const QStringList& uris, const QString& startup)
    {
        shown = uris;
        startupId = startup;
    }
};

// A session bus of the test's own, with no services to start, so no real
// file manager can answer.
class PrivateBus {
public:
    // Writes a session-bus config that listens on a unix socket in dir, starts dbus-daemon with it
    // and reads the address it prints.
    explicit PrivateBus(const TempDir& dir)
    {
        const std::string config = dir.file("bus.conf");
        // The policy lets any name be owned and any message be sent, so both test connections can
        // register the service and call it.
        std::ofstream(config)
            << "<busconfig><type>session</type><listen>unix:dir=" << dir.path().string()
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
               "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
               "<allow own=\"*\"/></policy></busconfig>";
        // --nofork keeps the daemon as this QProcess's child, so the destructor can kill it;
        // --print-address puts the connect address on stdout.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--config-file=") + QString::fromStdString(config) });
        // If nothing arrives within 5 s, address stays empty and the test's ASSERT fails instead
        // of hanging.
        if (m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    QString address;

private:
    QProcess m_daemon;
};

TEST(WidgetJobHost, ShowFileAsksTheFileManagerAndOpensTheFolderWhenNoneAnswers)
{
    // The test is skipped, not failed, where dbus-daemon is not installed.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    TempDir dir;
    PrivateBus bus(dir);
    ASSERT_FALSE(bus.address.isEmpty());
    // Two separate named connections to one bus, so the host's call has to cross the bus to reach
    // the manager.
    QDBusConnection managerSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("file-manager"));
    QDBusConnection programSide = QDBusConnection::connectToBus(bus.address, QStringLiteral("program"));
    ASSERT_TRUE(managerSide.isConnected() && programSide.isConnected());
    FakeFileManager manager;
    ASSERT_TRUE(managerSide.registerObject(
        QStringLiteral("/org/freedesktop/FileManager1"), &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(managerSide.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    OpenedUrls opened;
    // Every file: URL that QDesktopServices would open goes to opened's open slot, so the fallback
    // can be seen without launching anything.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    QWidget mainWindow;
    TCutterProgressForm progress;
    TWidgetJobHost host(mainWindow, progress);
    host.SetFileManagerBus(programSide);
    // A name with brackets, a space and non-ASCII characters, which must reach the manager as the
    // same file URI.
    const std::string file = dir.file("[铃]song 1.mp3");

    host.ShowFile(file);
    // The call is asynchronous, so the event loop is spun for up to 5 s until the manager's slot
    // has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
    EXPECT_EQ(manager.shown, QStringList { QUrl::fromLocalFile(QString::fromStdString(file)).toString() });
    EXPECT_EQ(manager.startupId, "");
    // When the manager answers, the folder fallback must not run as well.
    EXPECT_TRUE(opened.urls.isEmpty());

    managerSide.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    host.ShowFile(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, 5000));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The fallback opens the containing folder, not the file itself.
    EXPECT_EQ(opened.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(dir.path().string())) });
    // Named connections stay registered with Qt until they are disconnected by name.
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("file-manager"));
}

// Without a file manager and without a handler for folders the user is told
// where the file went, not left with a Yes that did nothing.
TEST(WidgetJobHost, ShowFileSaysWhereTheFileIsWhenNothingCanShowItsFolder)
{
    QWidget mainWindow;
    TCutterProgressForm progress;
    TWidgetJobHost host(mainWindow, progress);
    // A connection under a name that was never connected, so the file-manager call cannot go
    // through and the folder opener is used.
    host.SetFileManagerBus(QDBusConnection(QStringLiteral("no bus")));
    ScopedFakeDialogs dialogs;
    for (const bool opened : { true, false }) {
        SCOPED_TRACE(opened);
        // Boxes from the previous pass are cleared, so each pass sees only its own.
        dialogs->boxes.clear();
        QList<QUrl> tried;
        host.SetFolderOpener([&](const QUrl& folder) {
            tried << folder;
            return opened;
        });
        host.ShowFile("/music/[铃]a b.mp3");
        // In both passes the opener is asked for the file's parent, /music.
        EXPECT_EQ(tried, QList<QUrl> { QUrl::fromLocalFile(QStringLiteral("/music")) });
        // A successful opener shows nothing; a failing one leads to a single message that holds
        // the full path.
        EXPECT_EQ(dialogs->texts(),
            opened ? std::vector<std::string> {}
                   : std::vector<std::string> { "无法打开文件所在的目录。文件保存在：\r/music/[铃]a b.mp3" });
    }
}

} // namespace

#include "widget_job_host_test.moc"
