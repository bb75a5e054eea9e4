/*
 * Builds a panel from a check box, a file field with a browse action, and a volume spin box with
 * its label, which together describe the backing track. Checking the box enables the field, the
 * volume and the label through cbAccompClick. That function also runs after construction and after
 * loading preferences, so the enabled state always follows the box. Volume edits go out at once as
 * the VolumeChanged signal. The three values are read back through the getters and stored as three
 * preference entries.
 */
#include "recorder/ui/backing_track_group.h"

#include "base/audio_formats.h"
#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "recorder/ui/volume_edit.h"
#include "settings/preference_data_module.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>

TBackingTrackGroup::TBackingTrackGroup(QWidget* parent)
    : QWidget(parent)
{
    cbAccomp = Named(new QCheckBox(QTr("启用背景音乐(伴奏、卡拉OK)："), this), "cbAccomp");
    cbAccomp->setGeometry(0, 0, 260, 22);
    edtAccomp = Named(new QLineEdit(this), "edtAccomp");
    edtAccomp->setGeometry(0, 26, 300, 24);
    edtAccomp->setToolTip(QTr("请点击右侧按钮选择伴奏音乐文件"));
    QAction* browse
        = edtAccomp->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    m_volumeLabel = Named(new QLabel(QTr("伴奏音量："), this), "lbAccompVolume");
    m_volumeLabel->setGeometry(308, 0, 64, 22);
    edtAccompVolume = VolumeEdit("edtAccompVolume", 100, this);
    edtAccompVolume->setGeometry(308, 26, 64, 24);
    edtAccompVolume->setToolTip(QTr("伴奏音量(10～100)"));
    m_volumeLabel->setBuddy(edtAccompVolume);

    connect(browse, &QAction::triggered, this, Reporting([this](bool) { edtAccompBrowse(); }));
    connect(cbAccomp, &QCheckBox::toggled, this, &TBackingTrackGroup::cbAccompClick);
    // The spin box's change goes straight out as the group's own signal, so a value set by
    // LoadPreferences is announced as well.
    connect(edtAccompVolume, &QSpinBox::valueChanged, this, &TBackingTrackGroup::VolumeChanged);
    // Applies the starting unchecked state: the field, the volume and its label begin disabled.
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
    // Only the file field follows the check box here; the volume and its label are left alone, so
    // they stay usable while recording.
    edtAccomp->setEnabled(cbAccomp->isChecked());
}

void TBackingTrackGroup::cbAccompClick()
{
    edtAccomp->setEnabled(cbAccomp->isChecked());
    edtAccompVolume->setEnabled(cbAccomp->isChecked());
    m_volumeLabel->setEnabled(cbAccomp->isChecked());
}

void TBackingTrackGroup::edtAccompBrowse()
{
    const std::string path = Dialogs().openFile(Tr("选择背景音乐(伴奏)"), OpenDialogFilter());
    // A cancelled dialog returns "" and leaves the current file in place.
    if (!path.empty())
        edtAccomp->setText(QString::fromStdString(path));
}

// --- Preferences ---

namespace {

constexpr const char* UsedPreference = "Recorder\\Backing";
constexpr const char* FilePreference = "Recorder\\BackingFile";
constexpr const char* VolumePreference = "Recorder\\BackingVolume";

} // namespace

void TBackingTrackGroup::LoadPreferences(TPreferenceDataModule& preferences)
{
    edtAccomp->setText(QString::fromStdString(preferences.ReadPrefString(FilePreference, "")));
    // The spin box's current value is the default, so a missing entry keeps the value the
    // constructor set.
    edtAccompVolume->setValue(preferences.ReadPrefInteger(VolumePreference, edtAccompVolume->value()));
    // Set last, then cbAccompClick runs explicitly, because setChecked emits toggled only when the
    // state actually changes.
    cbAccomp->setChecked(preferences.ReadPrefInteger(UsedPreference, 0) != 0);
    cbAccompClick();
}

void TBackingTrackGroup::SavePreferences(TPreferenceDataModule& preferences) const
{
    // Stored as 1 or 0; on loading, any nonzero value counts as used.
    preferences.WritePrefInteger(UsedPreference, Used() ? 1 : 0);
    preferences.WritePrefString(FilePreference, File());
    preferences.WritePrefInteger(VolumePreference, Volume());
}
