#pragma once
// The cutter page's effect group: the master switch checkEffect on the
// group's caption line, the gain, loudness, tempo, fade and equalizer
// switches with their amounts, the switch that prevents clipping, and the
// effect preview button. It keeps the settings and
// copies them into an effect manager; while an effect preview plays, the
// live manager set by the page follows gain, tempo and equalizer changes at
// once. The page runs the preview itself (btnEffectPlay's clicks).
//
// GUI thread only.

#include "cutter/cutter_history.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TEffectManager;
class TEqualizerForm;

class TEffectGroup : public QWidget {
    Q_OBJECT

public:
    // page: the cutter page, which the equalizer window is first placed by.
    explicit TEffectGroup(QWidget& page);
    // Takes this group's callback off the equalizer window.
    ~TEffectGroup() override;

    // The equalizer window shown and hidden by checkEQ; none (nullptr)
    // leaves the bands of a manager as they are.
    void SetEqualizerWindow(TEqualizerForm* window);
    // The manager of the playing effect preview, or nullptr when there is no
    // effect player. It outlives the setting.
    void SetLiveManager(TEffectManager* manager) { m_live = manager; }

    // With a source loaded the master switch can be set; without one it is
    // off, and so are the controls below it.
    void EnableForSource(bool loaded);
    // Enables the switches and the preview button, the amounts of the
    // checked switches, and shows the equalizer window when on and checkEQ.
    void EnableEffectControls(bool On);
    // Copies every setting into Manager, starting with the master switch.
    void FillEffectManager(TEffectManager& Manager) const;
    // The equalizer window's ten bands into Manager's EqBands.
    void CopyEqBands(TEffectManager& Manager) const;
    float SelectedGainDb() const;
    float SelectedTempoPercent() const;
    float SelectedTargetLufs() const;
    // The tempo a cut with these settings runs at: the selected one while
    // the master switch and the tempo switch are on, else 0.
    float CutTempoPercent() const;
    // The switches and amounts as they stand, and set back (undo, redo) as
    // the user would set them: the amounts enabled, the equalizer window and
    // a playing preview following. Changed is not emitted.
    TEffectChoices Choices() const;
    void SetChoices(const TEffectChoices& choices);
    // The equalizer window's band-change callback.
    void EqBandChanged(QObject* Sender, int Index, int Value);

    // The switch stays disabled until a source is loaded.
    QCheckBox* checkEffect;
    // The group's frame; checkEffect stands on its caption line.
    QGroupBox* gboxEffect;
    QCheckBox* checkGain;
    QComboBox* cbGain;
    QLabel* lbGain; // the unit of cbGain
    // On by default: a limiter after whatever raises the sound.
    QCheckBox* checkLimit;
    // Loudness normalisation to the target in cbNormalise; it takes the
    // gain's place.
    QCheckBox* checkNormalise;
    QComboBox* cbNormalise;
    QLabel* lbNormalise; // the unit of cbNormalise
    QCheckBox* checkTempo;
    QComboBox* cbTempo;
    QLabel* lbTempo; // the unit of cbTempo
    QCheckBox* checkFadeIn;
    QComboBox* cbFadeIn;
    QLabel* lbFadeIn; // the unit of cbFadeIn
    QCheckBox* checkFadeOut;
    QComboBox* cbFadeOut;
    QLabel* lbFadeOut; // the unit of cbFadeOut
    QCheckBox* checkEQ;
    // Its clicks are the page's.
    QPushButton* btnEffectPlay;

signals:
    // The user changed a switch or an amount.
    void Changed();

private:
    void CreateControls();
    void ConnectEvents();

    void checkEffectClick();
    void checkGainClick();
    void checkTempoClick();
    void checkFadeInClick();
    void checkFadeOutClick();
    void checkEQClick();
    void cbGainChange();
    void cbTempoChange();

    QWidget& m_page;
    QPointer<TEqualizerForm> m_equalizer;
    TEffectManager* m_live = nullptr;
};
