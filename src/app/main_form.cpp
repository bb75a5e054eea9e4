/*
 * Builds the main window's four pages on a tab control, wires the cutter page's record button to a
 * modal recorder window, and initialises the cutter and joiner pages through the shared job host.
 * The m_initialised flag is set only when both pages initialised, and it gates every later step
 * that touches them: loading and saving preferences, closing, drops and opening a file at start.
 * Preferences arrive after construction through UsePreferences and are written back in closeEvent,
 * with the window's normal size, maximised state and the dialogs' last folder.
 */
#include "app/main_form.h"

#include "app/widget_help_text.h"
#include "app/widget_post.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/program_version.h"
#include "base/ui/dropped_files.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "controls/window_font.h"
#include "cutter/ui/cutter_frame.h"
#include "effects/ui/equalizer_form.h"
#include "joiner/ui/joinner_frame.h"
#include "recorder/ui/recorder_form.h"
#include "settings/preference_data_module.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// Where the window's size is kept, in the preferences.
constexpr const char* WidthPreference = "MainForm\\Width";
constexpr const char* HeightPreference = "MainForm\\Height";
constexpr const char* MaximizedPreference = "MainForm\\Maximized";
// Where the file dialogs open.
constexpr const char* LastFolderPreference = "Dialogs\\LastFolder";

// Every widget here is created with a parent, so the returned page owns its whole tree, and the
// tab control takes the page over when it is added.
QWidget* AboutPage()
{
    auto* page = new QWidget;
    auto* group = new QGroupBox(QTr("软件信息"), page);
    group->setObjectName(QStringLiteral("gboxAbout"));
    auto* name = new QLabel(QString::fromLatin1(ApplicationTitle), group);
    QFont large = name->font();
    large.setPixelSize(20);
    large.setBold(true);
    name->setFont(large);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(name);
    groupLayout->addWidget(new QLabel(QTr("版本：%s", ProgramVersion), group));
    groupLayout->addWidget(new QLabel(QTr("手机铃声制作工具"), group));
    for (const char* feature :
        { N_("剪切：保存为 MP3 或 iPhone 铃声（.m4r），可增大音量、变速不变调、淡入淡出、十段均衡"),
            N_("合并：把多个音乐文件合并成一个 MP3"), N_("录音：录下电脑播放的声音或麦克风的声音，可带伴奏"),
            N_("命令行工具 zelvora-cli：信息、剪切、试听、合并、录音") }) {
        // Each feature text is translated here, when its label is built, and wraps so a long line
        // stays within the page.
        auto* line = new QLabel(QStringLiteral("· ") + QTr(feature), group);
        line->setWordWrap(true);
        groupLayout->addWidget(line);
    }
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(group);
    pageLayout->addStretch();
    return page;
}

// The recorder window, modal over parent, with its choices as the last one
// left them (when there are preferences): the recording it hands over, or
// none when nothing can be recorded or it closes without one.
std::optional<std::string> RunRecorderWindow(QWidget* parent, TPreferenceDataModule* preferences)
{
    // When Prepare fails it returns before any preferences are read, so nothing is written back
    // either.
    TRecorderForm recorder(WidgetPost(), parent);
    if (!recorder.Prepare())
        return std::nullopt;
    if (preferences)
        recorder.LoadPreferences(*preferences);
    const bool accepted = recorder.exec() == QDialog::Accepted;
    // Choices are saved whether the window was accepted or cancelled, so the next opening starts
    // from them either way.
    if (preferences)
        recorder.SavePreferences(*preferences);
    if (!accepted)
        return std::nullopt;
    return recorder.GetRecordPath();
}

} // namespace

TMainForm::TMainForm(TCutterProgressForm& progressForm)
    : QWidget(nullptr,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , m_jobHost(*this, progressForm)
{
    setObjectName(QStringLiteral("MainForm"));
    setFont(WindowFont());
    setAcceptDrops(true);
    CreatePages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(JvPageControl1);
    // Sized to its smallest layout and centred on its screen; UsePreferences later resizes and
    // recentres it with the stored size.
    resize(minimumSizeHint());
    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
    // Runs last because it initialises CutterFrame1 and JoinnerFrame1, which CreatePages has just
    // made.
    FormCreate();
}

void TMainForm::CreatePages()
{
    JvPageControl1 = new QTabWidget(this);
    JvPageControl1->setObjectName(QStringLiteral("JvPageControl1"));
    JvPageControl1->setIconSize(QSize(24, 24));

    TabSheet1 = new QWidget;
    CutterFrame1 = new TCutterFrame(TabSheet1);
    CutterFrame1->setObjectName(QStringLiteral("CutterFrame1"));
    // The lambda reads m_preferences each time the button is used, so preferences given later
    // through UsePreferences reach the recorder; before that it runs with none.
    CutterFrame1->SetRecorder([this] { return RunRecorderWindow(this, m_preferences); });
    auto* cutterLayout = new QVBoxLayout(TabSheet1);
    cutterLayout->setContentsMargins(0, 0, 0, 0);
    cutterLayout->addWidget(CutterFrame1);
    TabSheet4 = new QWidget;
    JoinnerFrame1 = Named(new TJoinnerFrame(TabSheet4), "JoinnerFrame1");
    auto* joinerLayout = new QVBoxLayout(TabSheet4);
    joinerLayout->setContentsMargins(0, 0, 0, 0);
    joinerLayout->addWidget(JoinnerFrame1);
    TabSheet2 = new QWidget;
    Memo1 = new QPlainTextEdit(HelpText(), TabSheet2);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette face = Memo1->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    Memo1->setPalette(face);
    auto* helpLayout = new QVBoxLayout(TabSheet2);
    helpLayout->setContentsMargins(0, 0, 0, 0);
    helpLayout->addWidget(Memo1);
    TabSheet3 = AboutPage();

    const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
    JvPageControl1->addTab(TabSheet1, icon(QStyle::SP_MediaSeekForward), QTr("剪切"));
    JvPageControl1->addTab(TabSheet4, icon(QStyle::SP_FileDialogDetailedView), QTr("合并"));
    JvPageControl1->addTab(TabSheet2, icon(QStyle::SP_DialogHelpButton), QTr("使用帮助"));
    JvPageControl1->addTab(TabSheet3, icon(QStyle::SP_MessageBoxInformation), QTr("关于"));
    JvPageControl1->setCurrentIndex(0);
}

void TMainForm::FormCreate()
{
    // The cutter page is initialised before the joiner page; if either throws, the rest is skipped
    // and m_initialised stays false, which showEvent turns into the end of the program.
    try {
        CutterFrame1->InitFrame(m_jobHost, WidgetPost());
        JoinnerFrame1->InitJoiner(m_jobHost, WidgetPost());
        m_initialised = true;
    } catch (const std::exception& error) {
        ShowErrorReport(error.what());
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_initialised) {
        // Queued, so the quit takes effect once the event loop runs, not now during show, before
        // exec has started.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    setWindowTitle(
        QString::fromLatin1(ApplicationTitle) + QLatin1Char(' ') + QString::fromLatin1(ProgramVersion));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Disabled while a cut runs on the players' audio output; the window
    // manager would still close it.
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // Pages are shut down only if they were initialised; the window hides before the preferences
    // are written.
    if (m_initialised) {
        JoinnerFrame1->DoneJoiner();
        CutterFrame1->DoneFrame();
        hide();
    }
    if (m_equalizer)
        m_equalizer->hide();
    // Nothing is written when UsePreferences never ran.
    if (m_preferences) {
        if (m_initialised) {
            CutterFrame1->SavePreferences(*m_preferences);
            JoinnerFrame1->SavePreferences(*m_preferences);
        }
        m_preferences->WritePrefString(LastFolderPreference, Dialogs().lastFolder());
        // normalGeometry gives the unmaximised size, so a window closed maximised still keeps the
        // size it returns to when restored.
        const QSize size = normalGeometry().size();
        m_preferences->WritePrefInteger(WidthPreference, size.width());
        m_preferences->WritePrefInteger(HeightPreference, size.height());
        m_preferences->WritePrefInteger(MaximizedPreference, isMaximized() ? 1 : 0);
    }
    event->accept();
}

void TMainForm::UsePreferences(TPreferenceDataModule& preferences)
{
    m_preferences = &preferences;
    // Pages that failed to initialise get no preferences; the window size and last folder are
    // still read.
    if (m_initialised) {
        CutterFrame1->LoadPreferences(preferences);
        JoinnerFrame1->LoadPreferences(preferences);
    }
    Dialogs().setLastFolder(preferences.ReadPrefString(LastFolderPreference, ""));
    const QSize smallest = minimumSizeHint();
    // A stored size never shrinks the window below its layout's minimum: a missing entry reads 0,
    // and a stored width of 300 under a minimum of 500 gives 500.
    resize(std::max(smallest.width(), preferences.ReadPrefInteger(WidthPreference, 0)),
        std::max(smallest.height(), preferences.ReadPrefInteger(HeightPreference, 0)));
    // Recentred because resizing keeps the top-left corner of the earlier centred position.
    if (const QScreen* desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());
    if (preferences.ReadPrefInteger(MaximizedPreference, 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry files DroppedFiles returns are accepted; any other drag is not offered
    // a drop.
    if (!DroppedFiles(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = DroppedFiles(*event->mimeData());
    // When initialisation failed the drop is not accepted and nothing is opened.
    if (files.empty() || !m_initialised)
        return;
    event->acceptProposedAction();
    // Switches to the cutter page so the user sees the files it now loads.
    JvPageControl1->setCurrentWidget(TabSheet1);
    CutterFrame1->LoadDroppedFiles(files);
}

void TMainForm::SetEqualizerWindow(TEqualizerForm* window)
{
    m_equalizer = window;
    // The same window goes to the job host and the cutter page; m_equalizer keeps it so closeEvent
    // can hide it.
    m_jobHost.SetEqualizerWindow(window);
    CutterFrame1->SetEqualizerWindow(window);
}

void TMainForm::OpenAtStart(const std::string& file)
{
    if (!m_initialised)
        return;
    // Errors thrown by LoadSourceFile go to ReportErrors; its result is not used.
    ReportErrors([&] {
        CutterFrame1->LoadSourceFile(file);
        return true;
    });
}
