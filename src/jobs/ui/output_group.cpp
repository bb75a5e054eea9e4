/*
 * Builds the group's two rows (folder choice, then name, bit rate and the execute button with its
 * optional format menu) and turns clicks into executeRequested. Entering the bit-rate list or the
 * name field shows a balloon hint through the event filter. ResolveOutputPath combines the folder
 * choice, the typed name, messages and the save dialog into one checked path. m_format is shared
 * by the button, the menu, the default name and the source-quality check, and the preferences keep
 * it with the folder choice and bit rate under the setup's section.
 */
#include "jobs/ui/output_group.h"

#include "base/app_error.h"
#include "base/dialogs_service.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "base/ui/widget_text.h"
#include "controls/balloon_hint.h"
#include "controls/object_name.h"
#include "jobs/bitrates.h"
#include "jobs/output_path.h"
#include "jobs/ui/output_folder_choice.h"
#include "jobs/ui/source_output_folder.h"
#include "settings/preference_data_module.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <filesystem>

TOutputGroup::TOutputGroup(TOutputGroupSetup setup, QWidget* parent)
    : QGroupBox(QTr("输出"), parent)
    , m_setup(std::move(setup))
{
    CreateControls();
    // Runs after CreateControls, because every connection needs the pointers it sets.
    ConnectEvents();
}

void TOutputGroup::CreateControls()
{
    setObjectName(QStringLiteral("gboxOut"));
    m_folder = new TOutputFolderChoice(*this, m_setup.besideSourceText, m_setup.browseText);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder->BesideSourceButton());
    folderRow->addWidget(m_folder->UserFolderButton());
    folderRow->addWidget(m_folder->FolderEdit(), 1);

    auto* nameLabel = new QLabel(QTr("输出文件名："), this);
    edtOutFileName = Named(new QLineEdit(this), "edtOutFileName");
    nameLabel->setBuddy(edtOutFileName);
    auto* bitrateLabel = new QLabel(QTr("比特率："), this);
    cbBitrate = Named(new TBitrateBox(m_setup.offersSourceQuality, this), "cbBitrate");
    bitrateLabel->setBuddy(cbBitrate);
    btnExecute = Named(new QToolButton(this), "btnExecute");
    btnExecute->setText(m_setup.executeText);
    btnExecute->setMinimumSize(80, 28);
    // Without M4R the button has no menu and m_format stays MP3.
    if (m_setup.offersM4r) {
        btnExecute->setPopupMode(QToolButton::MenuButtonPopup);
        pMenuOutputFormat = Named(new QMenu(this), "pMenuOutputFormat");
        miMp3 = Named(pMenuOutputFormat->addAction(QStringLiteral("Mp3")), "miMp3");
        miM4r = Named(pMenuOutputFormat->addAction(QTr("m4r (iPhone铃声)")), "miM4r");
        // The checked item is the format a click writes.
        auto* formats = new QActionGroup(pMenuOutputFormat);
        for (QAction* item : { miMp3, miM4r }) {
            item->setCheckable(true);
            formats->addAction(item);
        }
        miMp3->setChecked(true);
        btnExecute->setMenu(pMenuOutputFormat);
    }
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtOutFileName, 1);
    nameRow->addWidget(bitrateLabel);
    nameRow->addWidget(cbBitrate);
    auto* unit = new QLabel(QStringLiteral("KBps"), this);
    nameRow->addWidget(unit);
    // The source quality has no bit rate.
    connect(cbBitrate, &QComboBox::currentIndexChanged, unit,
        [this, unit] { unit->setVisible(cbBitrate->SelectedBitrate() != SourceQuality); });
    // The unit label is visible until the first change of index, whatever the preferences select.
    nameRow->addWidget(btnExecute);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 4, 8, 6);
    rows->setSpacing(4);
    rows->addLayout(folderRow);
    rows->addLayout(nameRow);

    Hint1 = Named(new TBalloonHint(this), "Hint1");
}

void TOutputGroup::ConnectEvents()
{
    // A plain click writes the format last chosen from the menu, or MP3 without one.
    connect(btnExecute, &QToolButton::clicked, this, [this] { emit executeRequested(m_format); });
    if (m_setup.offersM4r) {
        connect(miMp3, &QAction::triggered, this, [this] { ChooseFormat(TOutputFormat::Mp3); });
        connect(miM4r, &QAction::triggered, this, [this] { ChooseFormat(TOutputFormat::M4r); });
    }
    connect(edtOutFileName, &QLineEdit::textChanged, Hint1, &TBalloonHint::HideHint);
    // activated comes only from the user's choice, so SelectBitrate in LoadPreferences raises no
    // hint.
    connect(cbBitrate, &QComboBox::activated, this, [this] {
        if (cbBitrate->SelectedBitrate() == SourceQuality)
            ShowSourceQualityHint();
    });
    // Lets eventFilter see the pointer entering and leaving these two controls.
    cbBitrate->installEventFilter(this);
    edtOutFileName->installEventFilter(this);
}

bool TOutputGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Enter)
        ShowHintFor(watched);
    else if (event->type() == QEvent::Leave)
        Hint1->HideHint();
    // The base call returns false here, so the controls still get their events.
    return QGroupBox::eventFilter(watched, event);
}

void TOutputGroup::ShowHintFor(QObject* watched)
{
    // The source-quality hint takes precedence; the plain bit-rate hint is skipped while the
    // drop-down list is open, where it would cover the list.
    if (watched == cbBitrate && cbBitrate->SelectedBitrate() == SourceQuality)
        ShowSourceQualityHint();
    else if (watched == cbBitrate && !cbBitrate->view()->isVisible())
        Hint1->ShowHint(cbBitrate, QStyle::SP_MessageBoxInformation, QTr("比特率"),
            QTr("数值越大音质越好，生成的文件也越大；\r\r反之则音质较差，文件较小。"), 8000);
    else if (watched == edtOutFileName && TrimBlanks(edtOutFileName->text().toStdString()).empty())
        Hint1->ShowHint(
            edtOutFileName, QStyle::SP_MessageBoxInformation, QTr("文件名"), QTr("不填则自动生成。"), 8000);
}

// A copy of the source's frames cannot fade its edges in and out.
void TOutputGroup::ShowSourceQualityHint()
{
    Hint1->ShowHint(cbBitrate, QStyle::SP_MessageBoxInformation, QTr("原始音质（不重新编码）"),
        QTr("复制源文件本身的音频帧：音质没有损失，剪切只需片刻。\r\r"
            "不重新编码，两端就不能淡入淡出；为免咔嗒声，可按住 Shift 拖动剪切点，"
            "吸附到最安静的毫秒。"),
        8000);
}

void TOutputGroup::RefreshSourceQuality()
{
    // Without a check set, the list's source-quality entry is left as it is.
    if (m_sourceQualityCheck)
        cbBitrate->SetSourceQualityObstacle(m_sourceQualityCheck(m_format));
}

// The name shows the extension the file will be written with.
void TOutputGroup::ChooseFormat(TOutputFormat format)
{
    const TOutputFormat other = format == TOutputFormat::Mp3 ? TOutputFormat::M4r : TOutputFormat::Mp3;
    const std::string name = edtOutFileName->text().toStdString();
    // Example: choosing M4R with "song.mp3" in the field gives "song.m4r"; a name ending in ".wav"
    // or with no extension is left alone.
    if (LowerFileExt(name) == std::string(".") + FormatExtension(other))
        edtOutFileName->setText(
            QString::fromStdString(ChangeFileExt(name, std::string(".") + FormatExtension(format))));
    m_format = format;
    // After the job, which tells why a source quality it cannot have is refused.
    emit executeRequested(format);
    // Runs after the job, so the list's greyed state follows the new format.
    RefreshSourceQuality();
}

std::string TOutputGroup::ResolveOutputPath(
    TOutputFormat format, const std::vector<std::string>& inputs, const std::string& proposedName) const
{
    // A blank name counts as none, and the save dialog proposes proposedName instead.
    std::string name = TrimBlanks(edtOutFileName->text().toStdString());
    if (!name.empty())
        name = WithFormatExtension(name, format);
    SaveFileRequest request;
    request.title = Tr("请指定输出文件的存放位置和文件名");
    request.filter = m_setup.offersM4r ? Tr("Mp3 files (*.mp3)|*.mp3|iPhone 铃声 (*.m4r)|*.m4r")
                                       : std::string("Mp3 files (*.mp3)|*.mp3");
    request.defaultExt = FormatExtension(format);
    // A name given in the dialog with another extension is written with the
    // format's too: the dialog's overwrite question was not about that file.
    const auto chosen = [&] {
        const std::string path = Dialogs().saveFile(request);
        if (path.empty())
            return path;
        const std::string written = WithFormatExtension(path, format);
        if (!OutputIsNoInput(written, inputs) || (written != path && !ConfirmOverwrite(written)))
            return std::string();
        return written;
    };
    std::string folder;
    // The first input decides the folder for all of them.
    if (m_folder->BesideSource()) {
        if (inputs.empty() || inputs.front().empty())
            throw AppError(Tr("系统异常，源文件为空。"));
        folder = OutputFolderBesideSource(inputs.front());
        if (folder.empty())
            throw AppError(Tr("系统异常，无法解析目录名。请直接指定输出目录。"));
    } else {
        folder = m_folder->Folder();
        // No folder chosen yet: after the message the save dialog picks both folder and name.
        if (folder.empty()) {
            Dialogs().message(Tr("请指定输出文件的存放目录"));
            request.fileName = name.empty() ? proposedName : name;
            return chosen();
        }
    }
    // No name typed: the dialog opens in the folder when it exists; a missing folder is reported
    // and the dialog opens where it would by default.
    if (name.empty()) {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error))
            request.folder = JoinOutputPath(folder, "");
        else
            ShowInfo(Tr("目录不存在"), Tr("目录不存在：%s，请重新选择输出目录。", folder));
        request.fileName = proposedName;
        return chosen();
    }
    // The name is checked only when it was typed; names from the dialog skip this test.
    if (!IsValidFileName(name)) {
        ShowWarning(Tr("文件名无效"), Tr("输出文件名不能包含如下字符：\r \\ / : * ? \" < > |"));
        return {};
    }
    const std::string full = JoinOutputPath(folder, name);
    // A path equal to an input is refused, and an existing file needs the user's consent before it
    // is returned.
    if (!OutputIsNoInput(full, inputs) || !ConfirmOverwrite(full))
        return {};
    return full;
}

void TOutputGroup::SetDefaultOutputName(const std::string& sourcePath)
{
    // A path ending in a separator has no file name, so the field is cleared.
    const std::string fileName = std::filesystem::path(sourcePath).filename().string();
    const std::string ext = std::string(".") + FormatExtension(m_format);
    edtOutFileName->setText(fileName.empty() ? QString() : QTr("[铃]%s", ChangeFileExt(fileName, ext)));
}

void TOutputGroup::EnableForSource(bool loaded)
{
    // Direct children only, and none that are windows, such as the format menu; the loop also
    // enables the folder edit, which FollowEnabled then corrects.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!control->isWindow())
            control->setEnabled(loaded);
    m_folder->FollowEnabled();
}

void TOutputGroup::LoadPreferences(TPreferenceDataModule& preferences)
{
    const std::string& section = m_setup.preferenceSection;
    // Any value other than 0 means the chosen folder; the edit's state follows through Restore.
    m_folder->Restore(preferences.ReadPrefInteger(section + "\\OutToUserDefine", 0) != 0,
        preferences.ReadPrefString(section + "\\OutDir", ""));
    if (m_setup.offersM4r) {
        // 0 MP3, 1 M4R
        m_format = preferences.ReadPrefInteger(section + "\\Format", 0) == 1 ? TOutputFormat::M4r
                                                                             : TOutputFormat::Mp3;
        (m_format == TOutputFormat::M4r ? miM4r : miMp3)->setChecked(true);
    }
    cbBitrate->SelectBitrate(preferences.ReadPrefInteger(section + "\\Bitrate", DefaultBitrate));
}

void TOutputGroup::SavePreferences(TPreferenceDataModule& preferences) const
{
    const std::string& section = m_setup.preferenceSection;
    // Written as 0 or 1, the values LoadPreferences reads back.
    preferences.WritePrefInteger(section + "\\OutToUserDefine", m_folder->BesideSource() ? 0 : 1);
    preferences.WritePrefString(section + "\\OutDir", m_folder->Folder());
    if (m_setup.offersM4r)
        preferences.WritePrefInteger(section + "\\Format", m_format == TOutputFormat::M4r ? 1 : 0);
    preferences.WritePrefInteger(section + "\\Bitrate", cbBitrate->SelectedBitrate());
}
