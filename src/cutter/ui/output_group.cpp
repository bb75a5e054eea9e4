/*
 * Builds the output group with fixed geometry and turns button and menu clicks into cutRequested
 * signals that carry a format. It also resolves the path a cut writes to. m_format is the shared
 * state: the menu, the preferences and SetFormat change it, and it sets both the file name's
 * extension and the format a plain button click emits. ResolveOutputPath goes from the folder
 * choice and the typed name, through messages, the save dialog and overwrite questions, to a path
 * or an empty string. The preferences keep the folder choice, format and bit rate under the Cutter
 * keys.
 */
#include "cutter/ui/output_group.h"

#include "base/app_error.h"
#include "base/dialogs_service.h"
#include "base/file_names.h"
#include "base/ui/widget_text.h"
#include "controls/balloon_hint.h"
#include "controls/object_name.h"
#include "jobs/bitrates.h"
#include "jobs/output_path.h"
#include "jobs/ui/bitrate_box.h"
#include "jobs/ui/output_folder_choice.h"
#include "jobs/ui/source_output_folder.h"
#include "settings/preference_data_module.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <filesystem>

TOutputGroup::TOutputGroup(QWidget* parent)
    : QGroupBox(QTr("输出"), parent)
{
    // ConnectEvents uses the pointers CreateControls sets, so the order matters.
    CreateControls();
    ConnectEvents();
}

void TOutputGroup::CreateControls()
{
    setObjectName(QStringLiteral("gboxOut"));
    resize(440, 84);

    m_folder
        = new TOutputFolderChoice(*this, QTr("输出到源文件所在的目录"), Tr("请选择剪切文件的存放目录。"));
    m_folder->BesideSourceButton()->setGeometry(10, 22, 164, 24);
    m_folder->UserFolderButton()->setGeometry(176, 22, 80, 24);
    m_folder->FolderEdit()->setGeometry(258, 22, 172, 24);

    m_outFileNameLabel = new QLabel(QTr("输出文件名："), this);
    m_outFileNameLabel->setGeometry(10, 52, 72, 24);
    edtOutFileName = Named(new QLineEdit(this), "edtOutFileName");
    edtOutFileName->setGeometry(82, 52, 122, 24);
    m_outFileNameLabel->setBuddy(edtOutFileName);
    m_bitrateLabel = new QLabel(QTr("比特率："), this);
    m_bitrateLabel->setGeometry(210, 52, 48, 24);
    cbBitrate = Named(new TBitrateBox(this), "cbBitrate");
    cbBitrate->setGeometry(258, 52, 58, 24);
    m_bitrateLabel->setBuddy(cbBitrate);
    m_kbpsLabel = new QLabel(QStringLiteral("KBps"), this);
    m_kbpsLabel->setGeometry(318, 52, 32, 24);

    btnExecute = Named(new QToolButton(this), "btnExecute");
    btnExecute->setGeometry(350, 50, 80, 28);
    btnExecute->setText(QTr("开始剪切"));
    btnExecute->setPopupMode(QToolButton::MenuButtonPopup);
    pMenuOutputFormat = Named(new QMenu(this), "pMenuOutputFormat");
    miMp3 = Named(pMenuOutputFormat->addAction(QStringLiteral("Mp3")), "miMp3");
    miM4r = Named(pMenuOutputFormat->addAction(QTr("m4r (iPhone铃声)")), "miM4r");
    // The checked item is the format a click cuts to.
    auto* formats = new QActionGroup(pMenuOutputFormat);
    // A QActionGroup is exclusive by default, so checking one item unchecks the other.
    for (QAction* item : { miMp3, miM4r }) {
        item->setCheckable(true);
        formats->addAction(item);
    }
    // Matches m_format's initial MP3.
    miMp3->setChecked(true);
    btnExecute->setMenu(pMenuOutputFormat);

    Hint1 = Named(new TBalloonHint(this), "Hint1");
}

void TOutputGroup::ConnectEvents()
{
    connect(btnExecute, &QToolButton::clicked, this, &TOutputGroup::btnExecuteClick);
    connect(miMp3, &QAction::triggered, this, &TOutputGroup::miMp3Click);
    connect(miM4r, &QAction::triggered, this, &TOutputGroup::miM4rClick);
    // The filter catches the pointer entering and leaving the bit rate box, which shows and hides
    // Hint1.
    cbBitrate->installEventFilter(this);
}

std::string TOutputGroup::ResolveOutputPath(TOutputFormat format, const std::string& sourceFile) const
{
    // A name that is only blanks counts as none and leads to the save dialog further down.
    std::string name = TrimBlanks(edtOutFileName->text().toStdString());
    if (!name.empty())
        name = WithFormatExtension(name, format);
    SaveFileRequest request;
    request.title = Tr("请指定输出文件的存放位置和文件名");
    request.filter = Tr("Mp3 files (*.mp3)|*.mp3|iPhone 铃声 (*.m4r)|*.m4r");
    request.defaultExt = FormatExtension(format);
    // A name given in the dialog with another extension is written with the
    // format's too: the dialog's overwrite question was not about that file.
    const auto chosen = [&] {
        // An empty path means the dialog was cancelled, and it stays empty.
        const std::string path = Dialogs().saveFile(request);
        const std::string written = path.empty() ? path : WithFormatExtension(path, format);
        // When the extension changed the path, the changed path gets its own overwrite question;
        // declining it gives "".
        return written == path || ConfirmOverwrite(written) ? written : std::string();
    };
    std::string folder;
    if (m_folder->BesideSource()) {
        // Beside-source output has no fallback dialog: an empty source or an unresolvable folder
        // is an error.
        if (sourceFile.empty())
            throw AppError(Tr("系统异常，源文件为空。"));
        folder = OutputFolderBesideSource(sourceFile);
        if (folder.empty())
            throw AppError(Tr("系统异常，无法解析目录名。请直接指定输出目录。"));
    } else {
        folder = m_folder->Folder();
        if (folder.empty()) {
            // With no folder chosen, the dialog opens pre-filled with the typed name (possibly
            // empty) and no folder.
            Dialogs().message(Tr("请指定输出文件的存放目录"));
            request.fileName = name;
            return chosen();
        }
    }
    if (name.empty()) {
        // With no typed name, the dialog opens in the resolved folder for the user to name the
        // file.
        request.folder = JoinOutputPath(folder, "");
        return chosen();
    }
    // Only typed names are checked here; names from the dialog are not, and the dialog branches
    // above return before this check.
    if (!IsValidFileName(name)) {
        Dialogs().message(Tr("输出文件名不能包含如下字符：\r \\ / : * ? \" < > |"));
        return {};
    }
    const std::string full = JoinOutputPath(folder, name);
    // The source check comes before the overwrite question, so the user is never asked to
    // overwrite the source; a false from either check gives "".
    if (!OutputIsNoInput(full, { sourceFile }) || !ConfirmOverwrite(full))
        return {};
    return full;
}

void TOutputGroup::SetDefaultOutputName(const std::string& sourcePath)
{
    const std::string fileName = std::filesystem::path(sourcePath).filename().string();
    // An empty file name, as for an empty path, clears the box.
    edtOutFileName->setText(fileName.empty()
            ? QString()
            : QTr("[铃]%s", ChangeFileExt(fileName, std::string(".") + FormatExtension(m_format))));
}

void TOutputGroup::SetFormat(TOutputFormat format)
{
    m_format = format;
    ShowFormatExtension();
}

void TOutputGroup::ShowFormatExtension()
{
    const std::string name = edtOutFileName->text().toStdString();
    const std::string extension = LowerFileExt(name);
    const std::string wanted = std::string(".") + FormatExtension(m_format);
    // Only names ending in either format's extension, in any case, are switched: with M4r,
    // "tone.MP3" becomes "tone.m4r", while "tone.wav" stays as typed.
    if ((extension == ".mp3" || extension == ".m4r") && extension != wanted)
        edtOutFileName->setText(QString::fromStdString(ChangeFileExt(name, wanted)));
}

void TOutputGroup::EnableForSource(bool loaded)
{
    // Only direct children that are not top-level windows are toggled.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            control->setEnabled(loaded);
    // Runs after the loop, which also enabled the folder edit, so the folder choice applies its
    // own rule last.
    m_folder->FollowEnabled();
}

bool TOutputGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cbBitrate) {
        if (event->type() == QEvent::Enter)
            cbBitrateMouseEnter();
        else if (event->type() == QEvent::Leave)
            cbBitrateMouseLeave();
    }
    // The event is passed on, not consumed, so the combo box still gets its enter and leave.
    return QGroupBox::eventFilter(watched, event);
}

void TOutputGroup::btnExecuteClick()
{
    emit cutRequested(m_format);
}

void TOutputGroup::miMp3Click()
{
    // A menu item both changes the format a plain click uses and cuts at once.
    SetFormat(TOutputFormat::Mp3);
    emit cutRequested(TOutputFormat::Mp3);
}

void TOutputGroup::miM4rClick()
{
    SetFormat(TOutputFormat::M4r);
    emit cutRequested(TOutputFormat::M4r);
}

void TOutputGroup::cbBitrateMouseEnter()
{
    // No hint while the drop-down list is open, so it does not cover the list.
    if (cbBitrate->view()->isVisible())
        return;
    Hint1->ShowHint(cbBitrate, QStyle::SP_MessageBoxInformation, QTr("比特率"),
        QTr("数值越大音质越好，生成的文件也越大；\r\r反之则音质较差，文件较小。"), 8000);
}

void TOutputGroup::cbBitrateMouseLeave()
{
    Hint1->HideHint();
}

// --- Preferences ---

namespace {

constexpr const char* OutToUserDefinePreference = "Cutter\\OutToUserDefine";
constexpr const char* OutDirPreference = "Cutter\\OutDir";
constexpr const char* FormatPreference = "Cutter\\Format"; // 0 MP3, 1 M4R
constexpr const char* BitratePreference = "Cutter\\Bitrate";

} // namespace

void TOutputGroup::LoadPreferences(TPreferenceDataModule& preferences)
{
    // Nonzero means the user's own folder, matching SavePreferences, which writes 1 when the
    // output is not beside the source.
    m_folder->Restore(preferences.ReadPrefInteger(OutToUserDefinePreference, 0) != 0,
        preferences.ReadPrefString(OutDirPreference, ""));
    // Any stored value other than 1 reads as MP3.
    SetFormat(
        preferences.ReadPrefInteger(FormatPreference, 0) == 1 ? TOutputFormat::M4r : TOutputFormat::Mp3);
    (m_format == TOutputFormat::M4r ? miM4r : miMp3)->setChecked(true);
    cbBitrate->SelectBitrate(preferences.ReadPrefInteger(BitratePreference, DefaultBitrate));
}

void TOutputGroup::SavePreferences(TPreferenceDataModule& preferences) const
{
    preferences.WritePrefInteger(OutToUserDefinePreference, m_folder->BesideSource() ? 0 : 1);
    preferences.WritePrefString(OutDirPreference, m_folder->Folder());
    preferences.WritePrefInteger(FormatPreference, m_format == TOutputFormat::M4r ? 1 : 0);
    preferences.WritePrefInteger(BitratePreference, cbBitrate->SelectedBitrate());
}
