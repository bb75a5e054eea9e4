/*
 * Runs the joiner page. The list buttons and file drops edit the file list, and BuildTask reads
 * that list and the two timing lists into one TJoinTask. That task feeds the mix preview, the
 * saved preferences and the join. InitJoiner must run before any preview or join, because it
 * creates the join, its runner, the player and the mix preview that those paths dereference.
 * DoneJoiner stops both previews, and the destructor runs it only if it has not run already.
 */
#include "joiner/ui/joinner_frame.h"

#include "base/audio_formats.h"
#include "base/audio_stream.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/messages.h"
#include "base/ui/dropped_files.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "engine/engine.h"
#include "jobs/ui/output_group.h"
#include "joiner/join_output_name.h"
#include "joiner/join_runner.h"
#include "joiner/joinner_join.h"
#include "joiner/joinner_player.h"
#include "joiner/ui/join_file_list.h"
#include "joiner/ui/mix_preview.h"
#include "settings/preference_data_module.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <initializer_list>
#include <optional>

namespace ze = zv::engine;

namespace {

// Whole milliseconds: the lists' values are tenths of seconds.
constexpr const char* FadePreference = "Joiner\\FadeMs";
constexpr const char* GapPreference = "Joiner\\GapMs";

// A timing list's value; fallback when its text is not a number.
double DecimalOr(const QComboBox* list, double fallback)
{
    bool ok = false;
    const double value = list->currentText().toDouble(&ok);
    return ok ? value : fallback;
}

int Ms(double seconds)
{
    // lround rounds to the nearest millisecond, so a product that lands a hair below a whole
    // number is not cut down by one as a plain cast would.
    return static_cast<int>(std::lround(seconds * 1000));
}

// Selects ms as seconds in a timing list, when the list offers it.
void SelectMs(QComboBox* list, int ms)
{
    // ms goes back into the list's own text: 2000 gives "2", which the fade list offers, while
    // 1500 gives "1.5", which it does not, so findText returns -1 and the list keeps its current
    // item.
    const int item = list->findText(QString::number(ms / 1000.0));
    if (item >= 0)
        list->setCurrentIndex(item);
}

} // namespace

TJoinnerFrame::TJoinnerFrame(QWidget* parent)
    : QWidget(parent)
{
    // CreateControls must come first: ConnectEvents and the drop settings below reach the controls
    // it creates.
    CreateControls();
    ConnectEvents();
    // A file dragged over an edit would be typed into it as its address.
    setAcceptDrops(true);
    // findChildren searches all descendants, so the edits inside the output group are covered too.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setAcceptDrops(false);
}

TJoinnerFrame::~TJoinnerFrame()
{
    // False when InitJoiner never ran, leaving nothing to stop, or when DoneJoiner already ran.
    if (m_initialised)
        DoneJoiner();
}

void TJoinnerFrame::ConnectEvents()
{
    connect(btnAddFile, &QToolButton::clicked, this, &TJoinnerFrame::btnAddFileClick);
    // The handlers documented to throw AppError (playing a file, starting the mix preview, the
    // join) are wrapped in Reporting; the list handlers are connected directly.
    connect(btnPlaySelect, &QToolButton::clicked, this, Reporting([this](bool) { btnPlaySelectClick(); }));
    connect(stopPlaySelect, &QToolButton::clicked, this, &TJoinnerFrame::stopPlaySelectClick);
    connect(btnUp, &QToolButton::clicked, this, &TJoinnerFrame::btnUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TJoinnerFrame::btnDownClick);
    connect(ToolButton5, &QToolButton::clicked, this, &TJoinnerFrame::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TJoinnerFrame::ToolButton6Click);
    connect(lvSourceFile, &QTreeWidget::itemDoubleClicked, this,
        Reporting([this](QTreeWidgetItem*, int) { lvSourceFileDblClick(); }));
    connect(btnPreview, &QPushButton::clicked, this, Reporting([this](bool) { btnPreviewClick(); }));
    // The format the output group sends is ignored: the join is always written as MP3 (see
    // ResolveOutputPath).
    connect(gboxOut, &TOutputGroup::executeRequested, this,
        Reporting([this](TOutputFormat) { btnExecuteClick(); }));
}

void TJoinnerFrame::InitJoiner(TJobHost& jobHost, PostToGui post)
{
    // The runner and the mix preview keep references to Joiner and Player, so those are made
    // first; lbPreviewTime already exists from the constructor.
    Joiner = std::make_unique<TJoinnerJoin>();
    m_joinRunner = std::make_unique<TJoinRunner>(*Joiner, jobHost);
    Player = std::make_unique<TJoinnerPlayer>();
    m_mixPreview
        = std::make_unique<TMixPreview>(*Player, *lbPreviewTime, std::move(post), [this] { PreviewEnded(); });
    m_initialised = true;
}

void TJoinnerFrame::DoneJoiner()
{
    StopSelected();
    // StopSelected only resets a stream and needs no InitJoiner; StopPreview dereferences
    // m_mixPreview, which exists only after InitJoiner.
    if (m_mixPreview)
        StopPreview();
    // Cleared so the destructor does not stop the previews a second time.
    m_initialised = false;
}

void TJoinnerFrame::LoadPreferences(TPreferenceDataModule& preferences)
{
    // The defaults are passed as milliseconds because the preferences hold whole milliseconds; a
    // stored value SelectMs cannot find leaves the list at the default TimingList selected.
    SelectMs(cbFade, preferences.ReadPrefInteger(FadePreference, Ms(DefaultJoinFade)));
    SelectMs(cbSilence, preferences.ReadPrefInteger(GapPreference, Ms(DefaultJoinGap)));
    gboxOut->LoadPreferences(preferences);
}

void TJoinnerFrame::SavePreferences(TPreferenceDataModule& preferences) const
{
    // Read through BuildTask, so a list text that is not a number is saved as its default; one
    // list sets both fades, so only FadeIn is stored.
    const TJoinTask task = BuildTask();
    preferences.WritePrefInteger(FadePreference, Ms(task.FadeIn));
    preferences.WritePrefInteger(GapPreference, Ms(task.Gap));
    gboxOut->SavePreferences(preferences);
}

// --- The list ---

void TJoinnerFrame::btnAddFileClick()
{
    AddFiles(Dialogs().openFiles(Tr("添加要合并的文件"), OpenDialogFilter()));
}

void TJoinnerFrame::AddFiles(const std::vector<std::string>& files)
{
    // An empty choice adds nothing.
    if (!files.empty())
        lvSourceFile->AddFiles(files);
}

void TJoinnerFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // The drop is offered only when the drag carries at least one file DroppedFiles accepts.
    if (!DroppedFiles(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void TJoinnerFrame::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = DroppedFiles(*event->mimeData());
    if (files.empty())
        return;
    event->acceptProposedAction();
    AddFiles(files);
}

void TJoinnerFrame::AddFile(const std::string& path)
{
    lvSourceFile->AddFile(path);
}

void TJoinnerFrame::btnUpClick()
{
    lvSourceFile->MoveFocusedRow(-1, N_("请在列表里选中要上移的文件。"));
}

void TJoinnerFrame::btnDownClick()
{
    lvSourceFile->MoveFocusedRow(1, N_("请在列表里选中要下移的文件。"));
}

void TJoinnerFrame::ToolButton5Click()
{
    lvSourceFile->RemoveChosenRow();
}

void TJoinnerFrame::ToolButton6Click()
{
    const int count = lvSourceFile->topLevelItemCount();
    // An empty list is left as it is without asking.
    if (count == 0)
        return;
    // The count fills the message and picks its plural form; the list is emptied only when the
    // user answers yes.
    if (!Dialogs().question(Tr("清空文件列表"),
            TrPlural("要把列表里的 %s 个文件全部移除吗？", static_cast<unsigned long>(count),
                std::to_string(count)),
            false))
        return;
    lvSourceFile->clear();
}

TJoinTask TJoinnerFrame::BuildTask() const
{
    TJoinTask task;
    task.Files = lvSourceFile->Paths();
    task.FadeIn = DecimalOr(cbFade, DefaultJoinFade);
    // One list gives both fades, so every junction fades out and in by the same number of seconds.
    task.FadeOut = task.FadeIn;
    task.Gap = DecimalOr(cbSilence, DefaultJoinGap);
    // When unchecked, LoudnessLufs stays as TJoinTask sets it.
    if (checkLoudness->isChecked())
        task.LoudnessLufs = JoinLoudnessLufs;
    return task;
}

double TJoinnerFrame::ListSeconds() const
{
    return lvSourceFile->ListSeconds();
}

// --- Previews ---

void TJoinnerFrame::btnPlaySelectClick()
{
    PlaySelected();
}

void TJoinnerFrame::lvSourceFileDblClick()
{
    PlaySelected();
}

void TJoinnerFrame::stopPlaySelectClick()
{
    StopSelected();
}

void TJoinnerFrame::PlaySelected()
{
    const std::optional<std::string> path = lvSourceFile->ChosenPath();
    if (!path)
        return;
    // The old stream is freed before the new one opens, so two never play together; if
    // OpenAudioStream throws, the old one has already stopped.
    PreviewStream.reset();
    PreviewStream.reset(OpenAudioStream(*path, 0, true));
    ze::channelPlay(PreviewStream.get(), true);
}

void TJoinnerFrame::StopSelected()
{
    PreviewStream.reset();
}

void TJoinnerFrame::btnPreviewClick()
{
    // The player's own state decides, so a mix that ended by itself is started afresh on the next
    // click.
    if (Player->IsActive())
        StopPreview();
    else
        StartPreview();
}

void TJoinnerFrame::StartPreview()
{
    const TJoinTask task = BuildTask();
    // Checked before SetPreviewing, so an empty list changes no controls.
    if (task.Files.empty()) {
        ShowInfo(Tr("列表为空"), Tr("请先添加要合并的文件"));
        return;
    }
    // Controls switch before Start; any exception from Start switches them back and is rethrown to
    // the click's handler.
    SetPreviewing(true);
    try {
        m_mixPreview->Start(task, ListSeconds());
    } catch (...) {
        SetPreviewing(false);
        throw;
    }
}

void TJoinnerFrame::StopPreview()
{
    // Stop advances the run number, so an end the mix already posted is dropped and PreviewEnded
    // does not follow.
    m_mixPreview->Stop();
    SetPreviewing(false);
}

void TJoinnerFrame::PreviewEnded()
{
    // Only the controls change here; TMixPreview has already cleared the position label.
    SetPreviewing(false);
}

void TJoinnerFrame::SetPreviewing(bool on)
{
    // The playing mix was set up from the values at its start, so the timing lists are locked
    // until it stops.
    cbFade->setEnabled(!on);
    cbSilence->setEnabled(!on);
    btnPreview->setText(on ? QTr("停止") : QTr("试听"));
}

// --- The join ---

std::string TJoinnerFrame::ResolveOutputPath(const std::vector<std::string>& files) const
{
    // The join always writes MP3; the save dialog proposes the name JoinOutputName builds from
    // files.
    return gboxOut->ResolveOutputPath(TOutputFormat::Mp3, files, DefaultOutputName(files));
}

std::string TJoinnerFrame::DefaultOutputName(const std::vector<std::string>& files)
{
    return JoinOutputName(files);
}

void TJoinnerFrame::btnExecuteClick()
{
    ExecuteJoin();
}

void TJoinnerFrame::ExecuteJoin()
{
    const TJoinTask task = BuildTask();
    // Checked first, so an empty list never opens the save dialog.
    if (task.Files.empty()) {
        ShowInfo(Tr("列表为空"), Tr("请先添加要合并的文件"));
        return;
    }
    const std::string output = ResolveOutputPath(task.Files);
    // An empty path means the user abandoned the join at a message, a question or the dialog.
    if (output.empty())
        return;
    m_joinRunner->Run(task, output, gboxOut->SelectedBitrate(), ListSeconds());
}
