#pragma once
// The recorder window's choice of a backing track: whether one is used, its
// file and its volume. The window locks the choice while it records or plays
// back; the volume stays live, so it can be changed during a recording.
//
// GUI thread only.

#include <QWidget>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TPreferenceDataModule;

class TBackingTrackGroup : public QWidget {
    Q_OBJECT

public:
    explicit TBackingTrackGroup(QWidget* parent = nullptr);

    bool Used() const;
    std::string File() const;
    int Volume() const; // 10..100
    // Whether the track may be switched on or off; the file stays editable
    // exactly while one is used.
    void SetChoosable(bool choosable);
    // Whether a track is used, its file and its volume as the last recorder
    // window left them.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;

signals:
    void VolumeChanged(int volume);

private:
    void cbAccompClick();
    void edtAccompBrowse();

    QCheckBox* cbAccomp; // "use a backing track"
    QLineEdit* edtAccomp; // the backing track's file, with a browse button
    QLabel* m_volumeLabel;
    QSpinBox* edtAccompVolume; // the backing track's volume
};
