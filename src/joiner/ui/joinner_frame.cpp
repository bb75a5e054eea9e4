#include "joiner/ui/joinner_frame.h"

#include "base/app_error.h"
#include "base/audio_stream.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/time_text.h"
#include "controls/balloon_hint.h"
#include "controls/object_name.h"
#include "engine/engine.h"
#include "jobs/job_host.h"
#include "jobs/output_path.h"
#include "jobs/windows_restorer.h"
#include "joiner/file_seconds.h"
#include "joiner/joinner_join.h"
#include "joiner/joinner_player.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

namespace ze = zv::engine;

namespace {

constexpr const char* AudioFilter
    = "支持的格式(mp3/wma/wav)|*.mp3;*.wma;*.wav|Mp3 (*.mp3)|*.mp3|Wma (*.wma)|*.wma|"
      "Wav (*.wav)|*.wav|所有文件 (*.*)|*.*";

// Bytes of the UTF-8 character at text[at]; 1 for a byte that starts none.
std::size_t CharacterBytes(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (at + bytes > text.size())
        return 1;
    for (std::size_t i = 1; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return bytes;
}

// The names were once limited in bytes of a code page holding CJK in two
// bytes: ASCII counts 1, any other character 2.
std::size_t CharacterUnits(const std::string& text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 2;
}

// text, or its first whole characters of at most keep units when it has
// limit units or more.
std::string LimitUnits(const std::string& text, std::size_t limit, std::size_t keep)
{
    std::size_t units = 0;
    std::size_t keptBytes = 0;
    for (std::size_t at = 0; at < text.size(); at += CharacterBytes(text, at)) {
        units += CharacterUnits(text, at);
        if (units <= keep)
            keptBytes = at + CharacterBytes(text, at);
    }
    return units >= limit ? text.substr(0, keptBytes) : text;
}

// A timing list's value; fallback when its text is not a number.
double DecimalOr(const QComboBox* list, double fallback)
{
    bool ok = false;
    const double value = list->currentText().toDouble(&ok);
    return ok ? value : fallback;
}

QComboBox* DropDownList(
    QWidget* parent, const char* name, std::initializer_list<const char*> items, const QString& selected)
{
    auto* list = Named(new QComboBox(parent), name);
    for (const char* item : items)
        list->addItem(QString::fromLatin1(item));
    list->setCurrentText(selected);
    return list;
}

QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// The list repaints once when the last of several rows is in.
class UpdatesSuspended {
public:
    explicit UpdatesSuspended(QWidget* widget)
        : m_widget(widget)
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { m_widget->setUpdatesEnabled(true); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* m_widget;
};

} // namespace

TJoinnerFrame::TJoinnerFrame(QWidget* parent)
    : QWidget(parent)
{
    CreateControls();
    ConnectEvents();
}

TJoinnerFrame::~TJoinnerFrame()
{
    if (m_initialised)
        DoneJoiner();
}

void TJoinnerFrame::CreateControls()
{
    setFixedSize(448, 428);
    CreateListControls();
    CreateOptionsGroup();
    CreateOutputGroup();
    Hint1 = Named(new TBalloonHint(this), "Hint1");
}

void TJoinnerFrame::CreateListControls()
{
    btnAddFile = Named(new QToolButton(this), "btnAddFile");
    btnAddFile->setGeometry(4, 2, 120, 30);
    btnAddFile->setText(QStringLiteral("添加音乐文件"));
    btnAddFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnAddFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnAddFile->setAutoRaise(true);

    lvSourceFile = Named(new QTreeWidget(this), "lvSourceFile");
    lvSourceFile->setGeometry(4, 36, 404, 202);
    lvSourceFile->setHeaderLabels(
        { QStringLiteral("文件名"), QStringLiteral("时长"), QStringLiteral("毫秒"), QStringLiteral("路径") });
    lvSourceFile->setColumnWidth(ColumnName, 200);
    lvSourceFile->setColumnWidth(ColumnDuration, 80);
    lvSourceFile->setColumnHidden(ColumnMs, true);
    lvSourceFile->setColumnHidden(ColumnPath, true);
    lvSourceFile->setRootIsDecorated(false);
    lvSourceFile->setUniformRowHeights(true);
    lvSourceFile->setAllColumnsShowFocus(true);
    lvSourceFile->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSourceFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvSourceFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvSourceFile->header()->setSectionsMovable(false);
    // The selected row stays marked while the buttons beside have the focus.
    QPalette palette = lvSourceFile->palette();
    for (const QPalette::ColorRole role : { QPalette::Highlight, QPalette::HighlightedText })
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    lvSourceFile->setPalette(palette);

    const auto sideButton = [this](const char* name, QStyle::StandardPixmap icon, const char* hint, int row) {
        auto* button = Named(new QToolButton(this), name);
        button->setGeometry(414, 36 + row * 34, 30, 30);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(QString::fromUtf8(hint));
        button->setAutoRaise(true);
        return button;
    };
    btnPlaySelect = sideButton("btnPlaySelect", QStyle::SP_MediaPlay, "播放选中的文件", 0);
    stopPlaySelect = sideButton("stopPlaySelect", QStyle::SP_MediaStop, "停止播放", 1);
    btnUp = sideButton("btnUp", QStyle::SP_ArrowUp, "上移", 2);
    btnDown = sideButton("btnDown", QStyle::SP_ArrowDown, "下移", 3);
    ToolButton5 = sideButton("ToolButton5", QStyle::SP_DialogCancelButton, "移除选中的文件", 4);
    ToolButton6 = sideButton("ToolButton6", QStyle::SP_TrashIcon, "清空文件列表", 5);
}

void TJoinnerFrame::CreateOptionsGroup()
{
    gboxOptions = Named(new QGroupBox(QStringLiteral("合并选项"), this), "gboxOptions");
    gboxOptions->setGeometry(4, 242, 440, 78);
    Label(QStringLiteral("前后衔接时："), gboxOptions, QRect(10, 22, 74, 24));
    Label(QStringLiteral("淡入淡出"), gboxOptions, QRect(84, 22, 50, 24));
    cbFade = DropDownList(
        gboxOptions, "cbFade", { "0", "0.5", "1", "2", "3", "4", "5" }, QString::number(DefaultJoinFade));
    cbFade->setGeometry(134, 22, 56, 24);
    Label(QStringLiteral("秒"), gboxOptions, QRect(194, 22, 14, 24));
    Label(QStringLiteral("间隔"), gboxOptions, QRect(222, 22, 26, 24));
    cbSilence = DropDownList(gboxOptions, "cbSilence",
        { "-5", "-4", "-3", "-2", "-1", "-0.5", "0", "0.5", "1", "2", "3", "4", "5" },
        QString::number(DefaultJoinGap));
    cbSilence->setGeometry(250, 22, 60, 24);
    Label(QStringLiteral("秒"), gboxOptions, QRect(314, 22, 14, 24));
    lbOverlapNote = Named(
        Label(QStringLiteral("小于０时，前后重叠"), gboxOptions, QRect(250, 50, 120, 20)), "lbOverlapNote");
    lbOverlapNote->setEnabled(false);
    btnPreview = Named(new QPushButton(QStringLiteral("试听"), gboxOptions), "btnPreview");
    btnPreview->setGeometry(350, 20, 80, 28);
}

void TJoinnerFrame::CreateOutputGroup()
{
    gboxOut = Named(new QGroupBox(QStringLiteral("输出"), this), "gboxOut");
    gboxOut->setGeometry(4, 324, 440, 100);

    radioOutAsSource
        = Named(new QRadioButton(QStringLiteral("输出到第一个文件所在的目录"), gboxOut), "radioOutAsSource");
    radioOutAsSource->setGeometry(10, 18, 200, 24);
    radioOutAsSource->setChecked(true);
    radioOutToUserDefine
        = Named(new QRadioButton(QStringLiteral("指定目录"), gboxOut), "radioOutToUserDefine");
    radioOutToUserDefine->setGeometry(214, 18, 80, 24);
    edtOutDir = Named(new QLineEdit(gboxOut), "edtOutDir");
    edtOutDir->setGeometry(10, 44, 330, 24);
    edtOutDir->setReadOnly(true);
    edtOutDir->setEnabled(false);
    m_browseOutDir
        = edtOutDir->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);

    QLabel* nameLabel = Label(QStringLiteral("输出文件名："), gboxOut, QRect(10, 70, 72, 24));
    edtOutFileName = Named(new QLineEdit(gboxOut), "edtOutFileName");
    edtOutFileName->setGeometry(82, 70, 118, 24);
    nameLabel->setBuddy(edtOutFileName);
    QLabel* bitrateLabel = Label(QStringLiteral("比特率："), gboxOut, QRect(206, 70, 48, 24));
    cbBitrate = DropDownList(gboxOut, "cbBitrate",
        { "32", "40", "48", "56", "64", "80", "96", "112", "128", "160", "192", "224", "256", "320" },
        QStringLiteral("128"));
    cbBitrate->setGeometry(254, 70, 56, 24);
    bitrateLabel->setBuddy(cbBitrate);
    Label(QStringLiteral("KBps"), gboxOut, QRect(312, 70, 32, 24));

    btnExecute = Named(new QToolButton(gboxOut), "btnExecute");
    btnExecute->setGeometry(350, 18, 80, 76);
    btnExecute->setText(QStringLiteral("开始合并"));
    btnExecute->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnExecute->setIconSize(QSize(32, 32));
    btnExecute->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void TJoinnerFrame::ConnectEvents()
{
    connect(btnAddFile, &QToolButton::clicked, this, &TJoinnerFrame::btnAddFileClick);
    connect(btnPlaySelect, &QToolButton::clicked, this, Reporting([this](bool) { btnPlaySelectClick(); }));
    connect(stopPlaySelect, &QToolButton::clicked, this, &TJoinnerFrame::stopPlaySelectClick);
    connect(btnUp, &QToolButton::clicked, this, &TJoinnerFrame::btnUpClick);
    connect(btnDown, &QToolButton::clicked, this, &TJoinnerFrame::btnDownClick);
    connect(ToolButton5, &QToolButton::clicked, this, &TJoinnerFrame::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TJoinnerFrame::ToolButton6Click);
    connect(lvSourceFile, &QTreeWidget::itemDoubleClicked, this,
        Reporting([this](QTreeWidgetItem*, int) { lvSourceFileDblClick(); }));
    connect(btnPreview, &QPushButton::clicked, this, Reporting([this](bool) { btnPreviewClick(); }));
    connect(btnExecute, &QToolButton::clicked, this, Reporting([this](bool) { btnExecuteClick(); }));
    connect(radioOutAsSource, &QRadioButton::clicked, this, &TJoinnerFrame::radioOutAsSourceClick);
    connect(radioOutToUserDefine, &QRadioButton::clicked, this, &TJoinnerFrame::radioOutToUserDefineClick);
    connect(m_browseOutDir, &QAction::triggered, this, &TJoinnerFrame::BrowseOutDir);
    connect(edtOutFileName, &QLineEdit::textChanged, this, &TJoinnerFrame::edtOutFileNameChange);
    edtOutFileName->installEventFilter(this);
}

void TJoinnerFrame::InitJoiner(TJobHost& jobHost, PostToGui post)
{
    m_jobHost = &jobHost;
    m_post = std::move(post);
    Joiner = std::make_unique<TJoinnerJoin>();
    Joiner->OnProgress = [this](double seconds) { JoinProgress(seconds); };
    Player = std::make_unique<TJoinnerPlayer>();
    m_initialised = true;
}

void TJoinnerFrame::DoneJoiner()
{
    StopSelected();
    if (Player)
        StopPreview();
    m_initialised = false;
}

// --- The list ---

void TJoinnerFrame::btnAddFileClick()
{
    AddFiles();
}

void TJoinnerFrame::AddFiles()
{
    const std::vector<std::string> files = Dialogs().openFiles("添加要合并的文件", AudioFilter);
    if (files.empty())
        return;
    const UpdatesSuspended suspended(lvSourceFile);
    for (const std::string& file : files)
        AddFile(file);
}

void TJoinnerFrame::AddFile(const std::string& path)
{
    double seconds = 0;
    try {
        seconds = FileSeconds(path);
    } catch (const AppError& error) {
        ShowWarning("文件打开失败", error.what());
        return;
    }
    auto* row = new QTreeWidgetItem(lvSourceFile);
    row->setText(ColumnName, QString::fromStdString(std::filesystem::path(path).filename().string()));
    row->setText(
        ColumnDuration, QString::fromStdString(SecondsToTimeText(static_cast<std::int32_t>(seconds))));
    row->setText(ColumnMs, QString::number(static_cast<qint64>(seconds * 1000)));
    row->setText(ColumnPath, QString::fromStdString(path));
}

void TJoinnerFrame::SwapRows(QTreeWidgetItem* a, QTreeWidgetItem* b)
{
    for (int column = 0; column < std::min(a->columnCount(), b->columnCount()); ++column) {
        const QString text = a->text(column);
        a->setText(column, b->text(column));
        b->setText(column, text);
    }
}

void TJoinnerFrame::MoveFocusedRow(int step, const char* noRowText)
{
    QTreeWidgetItem* row = lvSourceFile->currentItem();
    if (!row) {
        ShowInfo("提示", noRowText);
        return;
    }
    QTreeWidgetItem* neighbour = lvSourceFile->topLevelItem(lvSourceFile->indexOfTopLevelItem(row) + step);
    if (!neighbour)
        return;
    SwapRows(row, neighbour);
    // The moved file stays selected, so a repeated click moves it further.
    lvSourceFile->setCurrentItem(
        neighbour, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TJoinnerFrame::btnUpClick()
{
    MoveFocusedRow(-1, "请在列表里选中要上移的文件。");
}

void TJoinnerFrame::btnDownClick()
{
    MoveFocusedRow(1, "请在列表里选中要下移的文件。");
}

void TJoinnerFrame::ToolButton5Click()
{
    const QList<QTreeWidgetItem*> selected = lvSourceFile->selectedItems();
    QTreeWidgetItem* row = selected.isEmpty() ? lvSourceFile->currentItem() : selected.constFirst();
    if (!row)
        return;
    const std::unique_ptr<QTreeWidgetItem> removed(
        lvSourceFile->takeTopLevelItem(lvSourceFile->indexOfTopLevelItem(row)));
    if (lvSourceFile->selectedItems().isEmpty() && lvSourceFile->currentItem())
        lvSourceFile->currentItem()->setSelected(true);
}

void TJoinnerFrame::ToolButton6Click()
{
    lvSourceFile->clear();
}

TJoinTask TJoinnerFrame::BuildTask() const
{
    TJoinTask task;
    for (int i = 0; i < lvSourceFile->topLevelItemCount(); ++i)
        task.Files.push_back(lvSourceFile->topLevelItem(i)->text(ColumnPath).toStdString());
    task.FadeIn = DecimalOr(cbFade, DefaultJoinFade);
    task.FadeOut = task.FadeIn;
    task.Gap = DecimalOr(cbSilence, DefaultJoinGap);
    return task;
}

double TJoinnerFrame::ListSeconds() const
{
    qint64 ms = 0;
    for (int i = 0; i < lvSourceFile->topLevelItemCount(); ++i)
        ms += lvSourceFile->topLevelItem(i)->text(ColumnMs).toLongLong();
    return ms / 1000.0;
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
    const QList<QTreeWidgetItem*> selected = lvSourceFile->selectedItems();
    const QTreeWidgetItem* row = selected.isEmpty() ? lvSourceFile->currentItem() : selected.constFirst();
    if (!row)
        return;
    PreviewStream.reset();
    PreviewStream.reset(OpenAudioStream(row->text(ColumnPath).toStdString(), 0, true));
    ze::channelPlay(PreviewStream.get(), true);
}

void TJoinnerFrame::StopSelected()
{
    PreviewStream.reset();
}

void TJoinnerFrame::btnPreviewClick()
{
    if (Player->IsActive())
        StopPreview();
    else
        StartPreview();
}

void TJoinnerFrame::StartPreview()
{
    const TJoinTask task = BuildTask();
    if (task.Files.empty()) {
        ShowInfo("列表为空", "请先添加要合并的文件");
        return;
    }
    SetPreviewing(true);
    // The last mix goes first, and with it an end of it still being told:
    // an end it posted is then known by its older number.
    Player->Stop();
    Player->OnEnd = PreviewEndNotifier(++m_previewRun);
    Player->Setup(task);
    try {
        Player->Play();
    } catch (...) {
        SetPreviewing(false);
        throw;
    }
}

void TJoinnerFrame::StopPreview()
{
    Player->Stop();
    ++m_previewRun;
    SetPreviewing(false);
}

std::function<void()> TJoinnerFrame::PreviewEndNotifier(int run)
{
    return [this, run, post = m_post, alive = std::weak_ptr<bool>(m_alive)] {
        post([this, run, alive] {
            if (!alive.expired() && run == m_previewRun)
                PreviewEnded();
        });
    };
}

void TJoinnerFrame::PreviewEnded()
{
    SetPreviewing(false);
    // A later file that could not be opened ended the mix early.
    if (const std::optional<AppError> error = Player->TakeSourceError())
        ShowErrorReport(error->what());
}

void TJoinnerFrame::SetPreviewing(bool on)
{
    cbFade->setEnabled(!on);
    cbSilence->setEnabled(!on);
    btnPreview->setText(on ? QStringLiteral("停止") : QStringLiteral("试听"));
}

// --- Output ---

void TJoinnerFrame::radioOutAsSourceClick()
{
    edtOutDir->setEnabled(radioOutToUserDefine->isChecked());
}

void TJoinnerFrame::radioOutToUserDefineClick()
{
    edtOutDir->setEnabled(radioOutToUserDefine->isChecked());
}

void TJoinnerFrame::BrowseOutDir()
{
    const std::string folder = Dialogs().chooseFolder("请选择合并文件的存放目录。");
    if (!folder.empty())
        edtOutDir->setText(QString::fromStdString(folder));
}

bool TJoinnerFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtOutFileName) {
        if (event->type() == QEvent::Enter)
            edtOutFileNameMouseEnter();
        else if (event->type() == QEvent::Leave)
            edtOutFileNameMouseLeave();
    }
    return QWidget::eventFilter(watched, event);
}

void TJoinnerFrame::edtOutFileNameMouseEnter()
{
    if (TrimBlanks(edtOutFileName->text().toStdString()).empty())
        Hint1->ShowHint(edtOutFileName, QStyle::SP_MessageBoxInformation, QStringLiteral("文件名"),
            QStringLiteral("不填则自动生成。"), 8000);
}

void TJoinnerFrame::edtOutFileNameMouseLeave()
{
    Hint1->HideHint();
}

void TJoinnerFrame::edtOutFileNameChange()
{
    Hint1->HideHint();
}

int TJoinnerFrame::SelectedBitrate() const
{
    bool ok = false;
    const int kbps = cbBitrate->currentText().toInt(&ok);
    return ok ? kbps : 128;
}

std::string TJoinnerFrame::DefaultOutputName(const std::vector<std::string>& files)
{
    std::string name;
    for (const std::string& file : files) {
        const std::string base = RemoveFileExt(std::filesystem::path(file).filename().string());
        if (base.empty())
            continue;
        if (!name.empty())
            name += '_';
        name += base;
    }
    return LimitUnits(name, 120, 60) + ".mp3";
}

std::string TJoinnerFrame::ResolveOutputPath(const std::vector<std::string>& files) const
{
    std::string folder;
    if (radioOutAsSource->isChecked()) {
        if (!files.empty())
            folder = std::filesystem::path(files.front()).parent_path().string();
    } else {
        folder = edtOutDir->text().toStdString();
    }
    const std::string name = TrimBlanks(edtOutFileName->text().toStdString());

    if (!folder.empty() && !name.empty()) {
        if (!IsValidFileName(name)) {
            ShowWarning("文件名无效", "输出文件名不能包含如下字符：\r \\ / : * ? \" < > |");
            return {};
        }
        // The name as typed: no extension is added.
        const std::string output = JoinOutputPath(folder, name);
        if (!OutputIsNoInput(output, files) || !ConfirmOverwrite(output))
            return {};
        return output;
    }

    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        ShowInfo("目录不存在", "目录不存在：" + folder + "，请重新选择输出目录。");
        folder.clear();
    }
    SaveFileRequest request;
    request.title = "请指定输出文件的存放位置和文件名";
    request.filter = "Mp3 files (*.mp3)|*.mp3";
    request.defaultExt = "mp3";
    request.folder = folder.empty() ? folder : JoinOutputPath(folder, "");
    request.fileName = DefaultOutputName(files);
    const std::string output = Dialogs().saveFile(request);
    if (output.empty() || !OutputIsNoInput(output, files))
        return {};
    return output;
}

void TJoinnerFrame::btnExecuteClick()
{
    ExecuteJoin();
}

void TJoinnerFrame::ExecuteJoin()
{
    const TJoinTask task = BuildTask();
    if (task.Files.empty()) {
        ShowInfo("列表为空", "请先添加要合并的文件");
        return;
    }
    const std::string output = ResolveOutputPath(task.Files);
    if (output.empty())
        return;
    TotalSeconds = ListSeconds();
    const int bitrate = SelectedBitrate();

    TJobHost& host = *m_jobHost;
    const TWindowsRestorer restorer(host);
    host.DisableWindows();
    host.SetProgress(0);
    host.SetTexts("合并", "正在合并，请稍等……");
    host.ShowProgress();

    Joiner->Bitrate = bitrate;
    Joiner->Setup(task);
    Joiner->Join(output);

    if (host.AskShowFile("合并完成", "合并完成，要打开文件所在目录吗？"))
        host.ShowFile(output);
}

void TJoinnerFrame::JoinProgress(double seconds)
{
    if (TotalSeconds <= 0)
        return;
    // Past the listed length (a pause between files) the bar stays full
    // without servicing the interface on every block.
    const int percent = static_cast<int>(std::clamp(std::trunc(seconds * 100 / TotalSeconds), 0.0, 100.0));
    if (percent == m_jobHost->GetProgress())
        return;
    m_jobHost->SetProgress(percent);
    m_jobHost->ProcessEvents();
}
