#include "recorder/ui/backing_track_group.h"

#include "base/audio_formats.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "controls/object_name.h"
#include "recorder/ui/volume_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>

TBackingTrackGroup::TBackingTrackGroup(QWidget* parent)
    : QWidget(parent)
{
    cbAccomp = Named(new QCheckBox(QStringLiteral("启用背景音乐(伴奏、卡拉OK)："), this), "cbAccomp");
    cbAccomp->setGeometry(0, 0, 260, 22);
    edtAccomp = Named(new QLineEdit(this), "edtAccomp");
    edtAccomp->setGeometry(0, 26, 300, 24);
    edtAccomp->setToolTip(QStringLiteral("请点击右侧按钮选择伴奏音乐文件"));
    QAction* browse
        = edtAccomp->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    edtAccompVolume = VolumeEdit("edtAccompVolume", 100, this);
    edtAccompVolume->setGeometry(308, 26, 64, 24);
    edtAccompVolume->setToolTip(QStringLiteral("伴奏音量(10～100)"));

    connect(browse, &QAction::triggered, this, Reporting([this](bool) { edtAccompBrowse(); }));
    connect(cbAccomp, &QCheckBox::toggled, this, &TBackingTrackGroup::cbAccompClick);
    connect(edtAccompVolume, &QSpinBox::valueChanged, this, &TBackingTrackGroup::VolumeChanged);
    cbAccompClick();
}

bool TBackingTrackGroup::Used() const
{
    return cbAccomp->isChecked();
}

std::string TBackingTrackGroup::File() const
{
    return edtAccomp->text().toStdString();
}

int TBackingTrackGroup::Volume() const
{
    return edtAccompVolume->value();
}

void TBackingTrackGroup::SetChoosable(bool choosable)
{
    cbAccomp->setEnabled(choosable);
    edtAccomp->setEnabled(cbAccomp->isChecked());
}

void TBackingTrackGroup::cbAccompClick()
{
    edtAccomp->setEnabled(cbAccomp->isChecked());
    edtAccompVolume->setEnabled(cbAccomp->isChecked());
}

void TBackingTrackGroup::edtAccompBrowse()
{
    const std::string path = Dialogs().openFile("选择背景音乐(伴奏)", OpenDialogFilter());
    if (!path.empty())
        edtAccomp->setText(QString::fromStdString(path));
}
