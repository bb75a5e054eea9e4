/*
 * Makes the two radio buttons and the read-only folder edit on the given group and keeps the
 * edit's enabled state in step with them. A click on either button reruns FollowEnabled, and the
 * browse action inside the edit opens the folder dialog. Restore sets the button and the folder,
 * then calls FollowEnabled itself, so the edit matches without a click.
 */
#include "jobs/ui/output_folder_choice.h"

#include "base/dialogs_service.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>

TOutputFolderChoice::TOutputFolderChoice(
    QWidget& group, const QString& besideSourceText, std::string browseText)
    : QObject(&group)
    , m_browseText(std::move(browseText))
{
    radioOutAsSource = Named(new QRadioButton(besideSourceText, &group), "radioOutAsSource");
    // Checked here, so a group that is never restored puts its output beside the source.
    radioOutAsSource->setChecked(true);
    radioOutToUserDefine = Named(new QRadioButton(QTr("指定目录"), &group), "radioOutToUserDefine");
    edtOutDir = Named(new QLineEdit(&group), "edtOutDir");
    edtOutDir->setReadOnly(true);
    edtOutDir->setEnabled(false);
    m_browseOutDir = edtOutDir->addAction(
        group.style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);

    for (QRadioButton* button : { radioOutAsSource, radioOutToUserDefine })
        connect(button, &QRadioButton::clicked, this, &TOutputFolderChoice::FollowEnabled);
    connect(m_browseOutDir, &QAction::triggered, this, &TOutputFolderChoice::BrowseOutDir);
}

bool TOutputFolderChoice::BesideSource() const
{
    return radioOutAsSource->isChecked();
}

std::string TOutputFolderChoice::Folder() const
{
    return edtOutDir->text().toStdString();
}

void TOutputFolderChoice::Restore(bool toUserFolder, const std::string& folder)
{
    (toUserFolder ? radioOutToUserDefine : radioOutAsSource)->setChecked(true);
    edtOutDir->setText(QString::fromStdString(folder));
    FollowEnabled();
}

void TOutputFolderChoice::FollowEnabled()
{
    // Both tests are needed: the group can disable its controls while the user-folder button stays
    // checked, and the edit must grey out with them.
    edtOutDir->setEnabled(radioOutToUserDefine->isChecked() && radioOutToUserDefine->isEnabled());
}

void TOutputFolderChoice::BrowseOutDir()
{
    const std::string folder = Dialogs().chooseFolder(m_browseText);
    // A cancelled dialog gives "", which leaves the folder shown before.
    if (!folder.empty())
        edtOutDir->setText(QString::fromStdString(folder));
}
