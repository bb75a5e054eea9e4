/*
 * Builds the joiner's output group: the folder choice, a name field, the bitrate box and the
 * button that asks for the join. ResolveOutputPath combines the folder choice and the typed name
 * into a confirmed output path. When either is missing, it falls back to a save dialog with a
 * proposed name. An event filter shows a hint while the pointer is over an empty name field. The
 * chosen bitrate is kept in the preferences.
 */
#include "joiner/ui/join_output_group.h"

#include "base/dialogs_service.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/ui/widget_text.h"
#include "controls/balloon_hint.h"
#include "controls/object_name.h"
#include "jobs/bitrates.h"
#include "jobs/output_path.h"
#include "jobs/ui/bitrate_box.h"
#include "jobs/ui/output_folder_choice.h"
#include "jobs/ui/source_output_folder.h"
#include "joiner/join_output_name.h"
#include "settings/preference_data_module.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <filesystem>

namespace {

// The label is parented to the group, which then owns it; the geometry is absolute because the
// group has no layout.
QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

} // namespace

TJoinOutputGroup::TJoinOutputGroup(QWidget* parent)
    : QGroupBox(QTr("输出"), parent)
{
    CreateControls();
    ConnectEvents();
}

void TJoinOutputGroup::CreateControls()
{
    setObjectName(QStringLiteral("gboxOut"));
    // The controls below are placed at fixed coordinates within this size.
    resize(440, 100);

    m_folder
        = new TOutputFolderChoice(*this, QTr("输出到第一个文件所在的目录"), Tr("请选择合并文件的存放目录。"));
    m_folder->BesideSourceButton()->setGeometry(10, 18, 200, 24);
    m_folder->UserFolderButton()->setGeometry(214, 18, 80, 24);
    m_folder->FolderEdit()->setGeometry(10, 44, 330, 24);

    QLabel* nameLabel = Label(QTr("输出文件名："), this, QRect(10, 70, 72, 24));
    edtOutFileName = Named(new QLineEdit(this), "edtOutFileName");
    edtOutFileName->setGeometry(82, 70, 118, 24);
    nameLabel->setBuddy(edtOutFileName);
    QLabel* bitrateLabel = Label(QTr("比特率："), this, QRect(206, 70, 48, 24));
    cbBitrate = Named(new TBitrateBox(this), "cbBitrate");
    cbBitrate->setGeometry(254, 70, 56, 24);
    bitrateLabel->setBuddy(cbBitrate);
    Label(QStringLiteral("KBps"), this, QRect(312, 70, 32, 24));

    btnExecute = Named(new QToolButton(this), "btnExecute");
    btnExecute->setGeometry(350, 18, 80, 76);
    btnExecute->setText(QTr("开始合并"));
    btnExecute->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnExecute->setIconSize(QSize(32, 32));
    btnExecute->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    Hint1 = Named(new TBalloonHint(this), "Hint1");
}

void TJoinOutputGroup::ConnectEvents()
{
    connect(btnExecute, &QToolButton::clicked, this, &TJoinOutputGroup::joinRequested);
    connect(edtOutFileName, &QLineEdit::textChanged, this, &TJoinOutputGroup::edtOutFileNameChange);
    // The filter supplies the pointer enter and leave events for the name field, which are not
    // available as signals.
    edtOutFileName->installEventFilter(this);
}

bool TJoinOutputGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtOutFileName) {
        if (event->type() == QEvent::Enter)
            edtOutFileNameMouseEnter();
        else if (event->type() == QEvent::Leave)
            edtOutFileNameMouseLeave();
    }
    // Every event is passed on, so the filter only watches and never swallows input.
    return QGroupBox::eventFilter(watched, event);
}

void TJoinOutputGroup::edtOutFileNameMouseEnter()
{
    // The hint appears only while the name is blank, since only then is a name generated.
    if (TrimBlanks(edtOutFileName->text().toStdString()).empty())
        Hint1->ShowHint(
            edtOutFileName, QStyle::SP_MessageBoxInformation, QTr("文件名"), QTr("不填则自动生成。"), 8000);
}

void TJoinOutputGroup::edtOutFileNameMouseLeave()
{
    Hint1->HideHint();
}

void TJoinOutputGroup::edtOutFileNameChange()
{
    // Typing makes the hint outdated, so it is hidden on every change.
    Hint1->HideHint();
}

std::string TJoinOutputGroup::ResolveOutputPath(const std::vector<std::string>& files) const
{
    std::string folder;
    if (m_folder->BesideSource()) {
        // With the output beside the source and an empty list, the folder stays empty and the
        // dialog is used.
        if (!files.empty())
            folder = OutputFolderBesideSource(files.front());
    } else {
        folder = m_folder->Folder();
    }
    std::string name = TrimBlanks(edtOutFileName->text().toStdString());
    // A typed name always ends up with the ".mp3" extension.
    if (!name.empty())
        name = WithFormatExtension(name, ".mp3");

    // The dialog is skipped only when both a folder and a name are known; the name is then
    // validated, checked against the inputs and, if the file exists, confirmed for overwriting,
    // and any refusal returns an empty path.
    if (!folder.empty() && !name.empty()) {
        if (!IsValidFileName(name)) {
            ShowWarning(Tr("文件名无效"), Tr("输出文件名不能包含如下字符：\r \\ / : * ? \" < > |"));
            return {};
        }
        const std::string output = JoinOutputPath(folder, name);
        if (!OutputIsNoInput(output, files) || !ConfirmOverwrite(output))
            return {};
        return output;
    }

    std::error_code error;
    // A folder that no longer exists is reported and dropped, so the dialog opens without it
    // instead of failing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        ShowInfo(Tr("目录不存在"), Tr("目录不存在：%s，请重新选择输出目录。", folder));
        folder.clear();
    }
    SaveFileRequest request;
    request.title = Tr("请指定输出文件的存放位置和文件名");
    request.filter = "Mp3 files (*.mp3)|*.mp3";
    request.defaultExt = "mp3";
    // The dialog gets the folder through JoinOutputPath with an empty name; an empty folder is
    // passed as it is.
    request.folder = folder.empty() ? folder : JoinOutputPath(folder, "");
    request.fileName = JoinOutputName(files);
    const std::string chosen = Dialogs().saveFile(request);
    if (chosen.empty())
        return {};
    // A name given in the dialog with another extension is written with
    // ".mp3" too: the dialog's overwrite question was not about that file.
    const std::string output = WithFormatExtension(chosen, ".mp3");
    // Overwriting is asked about again only when the extension changed the path, because the
    // dialog asked about the name as typed.
    if (!OutputIsNoInput(output, files) || (output != chosen && !ConfirmOverwrite(output)))
        return {};
    return output;
}

// --- Preferences ---

namespace {

constexpr const char* BitratePreference = "Joiner\\Bitrate";

} // namespace

void TJoinOutputGroup::LoadPreferences(TPreferenceDataModule& preferences)
{
    // Without a stored value, DefaultBitrate is selected.
    cbBitrate->SelectBitrate(preferences.ReadPrefInteger(BitratePreference, DefaultBitrate));
}

void TJoinOutputGroup::SavePreferences(TPreferenceDataModule& preferences) const
{
    preferences.WritePrefInteger(BitratePreference, cbBitrate->SelectedBitrate());
}
