/*
 * A fixed-size tool window with ten vertical sliders, one per band of EqBandTable, each set from
 * -15 to 15 dB. Buttons load, save and zero the sliders, and a list offers the preset files found
 * in the preset folder. Every change of a slider, whether by the user or by SetBands, updates the
 * slider's label and reaches OnBandChange with the band and its dB. Presets come from
 * TEqPresetManager. The default setting lives in the preferences, under one key per centre
 * frequency. Zeroing, loading a file and loading the default all select the blank first entry of
 * the preset list.
 */
#include "effects/ui/equalizer_form.h"

#include "base/dialogs_service.h"
#include "base/error_report.h"
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "controls/text_colour.h"
#include "controls/window_font.h"
#include "effects/effect_constants.h"
#include "settings/preference_data_module.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Only marked for translation here; Tr translates it where it is used.
constexpr const char* PresetFilter = N_("均衡器配置 (*.zveq)|*.zveq"); // for Tr()

int BandX(int band)
{
    // Band 0 sits at x 10 and band 9 at 244. The scale labels follow at BandX(10) = 270.
    return 10 + 26 * band;
}

// 70, 180, …, then whole thousands with "k": 1k, 3k, …, 16k.
QString FrequencyText(int hz)
{
    // For example, 70 gives "70" and 16000 gives "16k".
    return hz < 1000 ? QString::number(hz) : QString::number(hz / 1000) + QLatin1Char('k');
}

std::string DefaultBandPath(int centreHz)
{
    // For example, "EqDefault\f70" for the lowest band, with one preference per centre frequency.
    return "EqDefault\\f" + std::to_string(centreHz);
}

} // namespace

TEqualizerForm::TEqualizerForm(TPreferenceDataModule& preferences, std::string presetFolder, QWidget* parent)
    : QWidget(parent,
        Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
            | Qt::WindowCloseButtonHint)
    , m_preferences(preferences)
    , PresetManager(std::move(presetFolder))
{
    setObjectName(QStringLiteral("EqualizerForm"));
    setWindowTitle(QTr("音调均衡器"));
    // Closing hides the window; the program lives on with its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    // The controls below are placed by fixed coordinates within this size.
    setFixedSize(409, 207);
    // The fixed controls come first, because FormCreate fills cbPresets and the panel takes its
    // place from the height just fixed.
    CreateFixedControls();
    FormCreate();
    // As a dialog would: Escape closes (hides) the window.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
}

void TEqualizerForm::FormCreate()
{
    // The sliders must exist before LoadDefault sets them.
    CreateBandControls();
    LoadPresetList();
    LoadDefault();
}

void TEqualizerForm::CreateFixedControls()
{
    popLoad = Named(new QMenu(this), QStringLiteral("popLoad"));
    QAction* miLoadFromFile = Named(popLoad->addAction(QTr("从文件载入")), QStringLiteral("miLoadFromFile"));
    QAction* miLoadDefault = Named(popLoad->addAction(QTr("默认")), QStringLiteral("miLoadDefault"));
    btnLoad = Named(new QToolButton(this), QStringLiteral("btnLoad"));
    btnLoad->setText(QTr("载入(&L)"));
    btnLoad->setGeometry(320, 16, 73, 25);
    btnLoad->setPopupMode(QToolButton::MenuButtonPopup);
    btnLoad->setMenu(popLoad);

    popSave = Named(new QMenu(this), QStringLiteral("popSave"));
    QAction* miSaveToFile = Named(popSave->addAction(QTr("保存到文件")), QStringLiteral("miSaveToFile"));
    QAction* miSaveAsDefault = Named(popSave->addAction(QTr("默认")), QStringLiteral("miSaveAsDefault"));
    btnSave = Named(new QToolButton(this), QStringLiteral("btnSave"));
    btnSave->setText(QTr("保存(&S)"));
    btnSave->setGeometry(320, 56, 73, 25);
    btnSave->setPopupMode(QToolButton::MenuButtonPopup);
    btnSave->setMenu(popSave);

    btnZeroAll = Named(new QPushButton(QTr("全部清零"), this), QStringLiteral("btnZeroAll"));
    btnZeroAll->setGeometry(320, 136, 75, 25);

    Panel1 = Named(new QFrame(this), QStringLiteral("Panel1"));
    // A 41-pixel strip along the bottom, at y 166 in the 207-pixel window.
    Panel1->setGeometry(0, height() - 41, width(), 41);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label1 = Named(new QLabel(QTr("预设:"), Panel1), QStringLiteral("Label1"));
    Label1->move(8, 14);
    Label1->adjustSize();
    cbPresets = Named(new QComboBox(Panel1), QStringLiteral("cbPresets"));
    cbPresets->setGeometry(46, 10, 187, 21);
    Label2 = Named(new QLabel(QTr("要消除爆音请点击预设列表"), Panel1), QStringLiteral("Label2"));
    // The rest of the panel, in two lines where one is too short.
    Label2->setGeometry(248, 2, Panel1->width() - 248 - 4, Panel1->height() - 4);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label2->setWordWrap(true);
    SetTextColour(Label2, Qt::blue);

    // A button's own face does the first item of its menu: load from file, or save to file.
    connect(btnLoad, &QToolButton::clicked, this, &TEqualizerForm::miLoadFromFileClick);
    connect(miLoadFromFile, &QAction::triggered, this, &TEqualizerForm::miLoadFromFileClick);
    connect(miLoadDefault, &QAction::triggered, this, &TEqualizerForm::miLoadDefaultClick);
    connect(btnSave, &QToolButton::clicked, this, &TEqualizerForm::miSaveToFileClick);
    connect(miSaveToFile, &QAction::triggered, this, &TEqualizerForm::miSaveToFileClick);
    connect(miSaveAsDefault, &QAction::triggered, this, &TEqualizerForm::miSaveAsDefaultClick);
    connect(btnZeroAll, &QPushButton::clicked, this, &TEqualizerForm::btnZeroAllClick);
    // Only a choice by the user applies a preset, also the one already shown.
    connect(cbPresets, &QComboBox::activated, this, &TEqualizerForm::cbPresetsChange);
}

void TEqualizerForm::CreateBandControls()
{
    for (int band = 0; band < static_cast<int>(EqBandTable.size()); ++band) {
        const QString number = QString::number(band);
        const int x = BandX(band);

        QLabel* gain = Named(new QLabel(QStringLiteral("0"), this), QStringLiteral("labelGain") + number);
        gain->setGeometry(x, 2, 24, 14);
        gain->setAlignment(Qt::AlignCenter);
        GainLabels[band] = gain;

        // Position 0 stands at the top; the arrow keys move the thumb the way they point.
        QSlider* track = Named(new QSlider(Qt::Vertical, this), QStringLiteral("trackGain") + number);
        track->setGeometry(x, 16, 24, 130);
        // BandValue gives 15 - value, so position 0 is +15 dB, 15 is 0 dB and 30 is -15 dB.
        track->setRange(0, 30);
        track->setValue(15);
        // PageUp and PageDown move by one dB, like the arrows.
        track->setPageStep(1);
        track->setTickPosition(QSlider::NoTicks);
        track->setInvertedAppearance(true);
        track->setInvertedControls(true);
        GainTracks[band] = track;
        // The slider is captured so the handler can find its band.
        connect(track, &QSlider::valueChanged, this, [this, track] { BandTrackChange(track); });

        QLabel* hz = Named(
            new QLabel(FrequencyText(EqBandTable[band].CentreHz), this), QStringLiteral("labelHz") + number);
        hz->setGeometry(x, 146, 24, 14);
        hz->setAlignment(Qt::AlignCenter);
    }

    const int scaleX = BandX(static_cast<int>(EqBandTable.size()));
    // Scale marks beside the slider grooves, which run from y 16 for 130 pixels.
    const struct {
        const char* name;
        const char* text;
        int y;
    } scale[] = {
        { "labelMaxGain", "+15db", 22 },
        { "labelZeroGain", "+0db", 74 },
        { "labelMinGain", "-15db", 126 },
        { "labelTitleHz", "Hz", 146 },
    };
    for (const auto& mark : scale) {
        QLabel* label
            = Named(new QLabel(QString::fromLatin1(mark.text), this), QString::fromLatin1(mark.name));
        label->setGeometry(scaleX, mark.y, 36, 14);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TEqualizerForm::SetBands(const std::array<int, 10>& values)
{
    // An out-of-range value stands at the nearest end: +20 shows as +15, at position 0. Each
    // slider that moves emits valueChanged, so OnBandChange hears every changed band, while an
    // unchanged slider stays silent.
    for (std::size_t band = 0; band < GainTracks.size(); ++band)
        GainTracks[band]->setValue(15 - std::clamp(values[band], -15, 15));
}

void TEqualizerForm::GetBands(std::array<float, 10>& values) const
{
    // The same dB values as BandValue, as floats for the effect settings.
    for (std::size_t band = 0; band < GainTracks.size(); ++band)
        values[band] = static_cast<float>(BandValue(GainTracks[band]));
}

void TEqualizerForm::SetOnBandChange(TBandChangeEvent callback)
{
    OnBandChange = std::move(callback);
}

int TEqualizerForm::BandValue(const QSlider* slider)
{
    // The inverse of SetBands: a position of 9 reads 30 - 9 - 15 = +6.
    return slider->maximum() - slider->value() - 15;
}

void TEqualizerForm::LoadDefault()
{
    std::array<int, 10> values {};
    for (std::size_t band = 0; band < values.size(); ++band)
        values[band] = ReadDefaultBand(EqBandTable[band].CentreHz);
    SetBands(values);
}

int TEqualizerForm::ReadDefaultBand(int centreHz)
{
    // A missing key reads as the default 0 dB, and a stored value outside -15..15 is clamped.
    return std::clamp(m_preferences.ReadPrefInteger(DefaultBandPath(centreHz), 0), -15, 15);
}

void TEqualizerForm::WriteDefaultBand(int centreHz, int value)
{
    m_preferences.WritePrefInteger(DefaultBandPath(centreHz), value);
}

void TEqualizerForm::ZeroAll()
{
    // All bands go to 0 dB, which is position 15.
    SetBands({});
}

void TEqualizerForm::LoadPresetList()
{
    cbPresets->clear();
    // Item 0 is blank, for settings that come from no preset; item i shows Presets[i - 1].
    cbPresets->addItem(QString());
    SelectNoPreset();
    // ScanPresets empties Presets first, so a reload replaces the list.
    PresetManager.ScanPresets(Presets);
    for (const TEqPreset& preset : Presets)
        cbPresets->addItem(QString::fromStdString(preset.Name));
}

void TEqualizerForm::SelectNoPreset()
{
    cbPresets->setCurrentIndex(0);
}

void TEqualizerForm::BandTrackChange(QSlider* sender)
{
    const auto found = std::find(GainTracks.begin(), GainTracks.end(), sender);
    // Only the sliders of GainTracks come here; anything else is ignored.
    if (found == GainTracks.end())
        return;
    const int band = static_cast<int>(found - GainTracks.begin());
    const int value = BandValue(sender);
    GainLabels[band]->setText(QString::number(value));
    if (OnBandChange)
        OnBandChange(sender, band, value);
}

void TEqualizerForm::cbPresetsChange(int index)
{
    // The blank item and any index beyond Presets change nothing.
    if (index > 0 && static_cast<std::size_t>(index) <= Presets.size())
        SetBands(Presets[index - 1].Bands);
}

void TEqualizerForm::btnZeroAllClick()
{
    ZeroAll();
    // The sliders no longer match a preset, so the list shows none.
    SelectNoPreset();
}

void TEqualizerForm::miLoadFromFileClick()
{
    const std::string file = Dialogs().openFile("Open preset", Tr(PresetFilter));
    // With no file chosen there is nothing to do.
    if (file.empty())
        return;
    TEqPreset preset;
    if (!PresetManager.LoadPreset(file, preset)) {
        // LoadPreset fails only for a missing, folder or unreadable file; bad band values have
        // already read as 0.
        Dialogs().message(Tr("打开失败"));
        return;
    }
    SetBands(preset.Bands);
    // A preset loaded from a file is not one of the list's entries.
    SelectNoPreset();
}

void TEqualizerForm::miSaveToFileClick()
{
    const std::string file = Dialogs().saveFile({ "Save preset", Tr(PresetFilter), "zveq", "", "" });
    if (file.empty())
        return;
    TEqPreset preset;
    // Index and Name keep their defaults, since SavePreset writes only the bands.
    for (std::size_t band = 0; band < GainTracks.size(); ++band)
        preset.Bands[band] = BandValue(GainTracks[band]);
    // Reported here: an error must not unwind through the menu's and the
    // button's code, which is built without exception support and would be
    // left in the middle of its click.
    try {
        PresetManager.SavePreset(file, preset);
    } catch (const std::exception& error) {
        ShowErrorReport(error.what());
    }
}

void TEqualizerForm::miSaveAsDefaultClick()
{
    // These are the same per-band keys that LoadDefault reads back.
    for (std::size_t band = 0; band < GainTracks.size(); ++band)
        WriteDefaultBand(EqBandTable[band].CentreHz, BandValue(GainTracks[band]));
}

void TEqualizerForm::miLoadDefaultClick()
{
    LoadDefault();
    SelectNoPreset();
}
