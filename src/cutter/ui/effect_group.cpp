/*
 * Builds and runs the cutter page's effect controls. CreateControls places fixed-geometry rows,
 * each a switch, a list of amounts from a table and a unit label. ConnectEvents wires each switch
 * to enabling its amount, and sends gain, tempo and equalizer changes to the live manager when one
 * is set. It also sends the listed user clicks and list picks to Changed. Choices and SetChoices
 * read and set the whole state for undo, and FillEffectManager turns list indexes into values
 * through the tables.
 */
#include "cutter/ui/effect_group.h"

#include "base/time_text.h"
#include "base/ui/widget_text.h"
#include "controls/button_width.h"
#include "controls/object_name.h"
#include "effects/effect_manager.h"
#include "effects/ui/equalizer_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <tuple>

namespace {

// One list entry: the text shown and the value its index stands for.
struct TableItem {
    const char* Text;
    float Value;
};

// Full-width signs, as the lists show them; there is no 0 tempo item.
constexpr std::array<TableItem, 14> GainDbTable { {
    { "－2", -2 },
    { "－1", -1 },
    { "＋1", 1 },
    { "＋2", 2 },
    { "＋3", 3 },
    { "＋4", 4 },
    { "＋5", 5 },
    { "＋6", 6 },
    { "＋7", 7 },
    { "＋8", 8 },
    { "＋9", 9 },
    { "＋10", 10 },
    { "＋11", 11 },
    { "＋12", 12 },
} };
constexpr std::array<TableItem, 18> TempoPercentTable { {
    { "－30", -30 },
    { "－25", -25 },
    { "－20", -20 },
    { "－15", -15 },
    { "－10", -10 },
    { "－5", -5 },
    { "＋5", 5 },
    { "＋10", 10 },
    { "＋15", 15 },
    { "＋20", 20 },
    { "＋25", 25 },
    { "＋30", 30 },
    { "＋35", 35 },
    { "＋40", 40 },
    { "＋45", 45 },
    { "＋50", 50 },
    { "＋55", 55 },
    { "＋60", 60 },
} };
// The loudness targets: loud as a pop master, as streaming services play,
// as podcasts, and as broadcast.
constexpr std::array<TableItem, 4> TargetLufsTable { {
    { "－9", -9 },
    { "－14", -14 },
    { "－16", -16 },
    { "－23", -23 },
} };
// The defaults are indexes into the lists as built, so reordering a table moves them.
constexpr int DefaultTargetIndex = 1; // "－14"
constexpr int DefaultGainIndex = 6; // "＋5"
constexpr int DefaultTempoIndex = 9; // "＋20"
constexpr int DefaultFadeIndex = 3; // "2.0"

// Maps a list index to its value. A negative index (a combo box with no selection gives -1) yields
// 0, and an index past the end takes the last entry. Example: GainDbTable gives 1 for index 2, 0
// for -1 and 12 for 20.
template <std::size_t N> float TableValue(const std::array<TableItem, N>& table, int index)
{
    if (index < 0)
        return 0;
    return table[std::min<std::size_t>(static_cast<std::size_t>(index), N - 1)].Value;
}

// What EffectRow puts in a row's list and unit label: Selected is the starting index and UnitWidth
// the label's width in pixels.
struct TAmountList {
    QStringList Items;
    int Selected;
    QString Unit;
    int UnitWidth;
};

// One effect's row at (left, top): its switch "check<name>", the list of its
// amount "cb<name>" and the amount's unit "lb<name>"; a hint goes on the
// switch and the list.
std::tuple<QCheckBox*, QComboBox*, QLabel*> EffectRow(QWidget* group, int left, int top, const QString& name,
    const QString& text, const TAmountList& amount, const QString& hint = {})
{
    auto* check = Named(new QCheckBox(text, group), QStringLiteral("check") + name);
    // The list sits 86 pixels right of the switch and 2 up, and the unit 154 right. Callers place
    // rows at left 12 or 212 and tops 24, 52 and 80.
    check->setGeometry(left, top, 84, 22);
    auto* list = Named(new QComboBox(group), QStringLiteral("cb") + name);
    list->addItems(amount.Items);
    list->setCurrentIndex(amount.Selected);
    list->setGeometry(left + 86, top - 2, 64, 24);
    auto* unit = Named(new QLabel(amount.Unit, group), QStringLiteral("lb") + name);
    unit->setGeometry(left + 154, top, amount.UnitWidth, 22);
    if (!hint.isEmpty()) {
        check->setToolTip(hint);
        list->setToolTip(hint);
    }
    return { check, list, unit };
}

// The texts come in table order, so a list index is also a table index, as TableValue needs.
template <std::size_t N> QStringList TableTexts(const std::array<TableItem, N>& table)
{
    QStringList texts;
    for (const TableItem& item : table)
        texts << QString::fromUtf8(item.Text);
    return texts;
}

// An amount's list and unit label are usable only while its switch is on.
void EnableAmount(QWidget* list, QWidget* label, bool enabled)
{
    list->setEnabled(enabled);
    label->setEnabled(enabled);
}

// The fade lists hold seconds as text, and the selected text is read back as milliseconds.
std::uint32_t ComboMs(const QComboBox* list)
{
    return SecondsTextToMs(list->currentText().toStdString());
}

} // namespace

TEffectGroup::TEffectGroup(QWidget& page)
    : QWidget(&page)
    , m_page(page)
{
    // The controls are built and wired before being disabled: the master switch waits for a
    // source, and the rest wait for the switch.
    CreateControls();
    ConnectEvents();
    checkEffect->setEnabled(false);
    EnableEffectControls(false);
}

TEffectGroup::~TEffectGroup()
{
    // m_equalizer is a QPointer, so it reads null once the window is gone; otherwise the callback
    // that captures this is cleared.
    if (m_equalizer)
        m_equalizer->SetOnBandChange({});
}

void TEffectGroup::SetEqualizerWindow(TEqualizerForm* window)
{
    m_equalizer = window;
}

void TEffectGroup::CreateControls()
{
    resize(440, 138);
    gboxEffect = Named(new QGroupBox(QTr("音效处理"), this), "gboxEffect");
    gboxEffect->setGeometry(0, 0, 440, 138);
    // Over the group's caption, so the switch reads as the caption.
    checkEffect = Named(new QCheckBox(QTr("音效处理"), this), "checkEffect");
    checkEffect->setGeometry(0, 0, 90, 18);
    // The filled background paints over the group box's caption beneath the switch.
    checkEffect->setAutoFillBackground(true);

    std::tie(checkGain, cbGain, lbGain)
        = EffectRow(gboxEffect, 12, 24, QStringLiteral("Gain"), QTr("增大音量"),
            { TableTexts(GainDbTable), DefaultGainIndex, QTr("分贝"), 30 }, QTr("试听时可边听边调整"));
    // Under the gain, which is what clips.
    checkLimit = Named(new QCheckBox(QTr("防止削波"), gboxEffect), "checkLimit");
    checkLimit->setGeometry(12, 52, 190, 22);
    checkLimit->setChecked(true);
    checkLimit->setToolTip(QTr("在增大音量、响度标准化和均衡器之后限幅，使真峰值不超过 -1 dBTP，避免爆音"));
    std::tie(checkNormalise, cbNormalise, lbNormalise)
        = EffectRow(gboxEffect, 212, 52, QStringLiteral("Normalise"), QTr("响度标准化"),
            { TableTexts(TargetLufsTable), DefaultTargetIndex, QStringLiteral("LUFS"), 40 },
            QTr("把片段的综合响度调到目标（代替增大音量）"));
    // Its caption is a character longer than the other rows'.
    checkNormalise->resize(checkNormalise->width() + 8, checkNormalise->height());
    cbNormalise->move(cbNormalise->x() + 8, cbNormalise->y());
    lbNormalise->move(lbNormalise->x() + 8, lbNormalise->y());
    std::tie(checkTempo, cbTempo, lbTempo) = EffectRow(gboxEffect, 212, 24, QStringLiteral("Tempo"),
        QTr("速度控制"), { TableTexts(TempoPercentTable), DefaultTempoIndex, QStringLiteral("%"), 20 },
        QTr("加快或减慢播放速度，试听时可边听边调整"));
    // FadeIn offers 11 lengths up to 20 s and FadeOut 8 up to 5 s; both start at index 3, which is
    // 2.0 s.
    std::tie(checkFadeIn, cbFadeIn, lbFadeIn)
        = EffectRow(gboxEffect, 12, 80, QStringLiteral("FadeIn"), QTr("淡入"),
            { { "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "4.0", "5.0", "8.0", "15", "20" }, DefaultFadeIndex,
                QTr("秒"), 30 });
    std::tie(checkFadeOut, cbFadeOut, lbFadeOut)
        = EffectRow(gboxEffect, 212, 80, QStringLiteral("FadeOut"), QTr("淡出"),
            { { "0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "4.0", "5.0" }, DefaultFadeIndex, QTr("秒"), 30 });

    checkEQ = Named(new QCheckBox(QTr("均衡器（消除爆音）"), gboxEffect), "checkEQ");
    checkEQ->setGeometry(12, 108, 180, 22);
    checkEQ->setToolTip(QTr("显示音调均衡器（在均衡器窗口中按 Esc 关闭窗口）"));
    btnEffectPlay = Named(new QPushButton(QTr("音效试听"), gboxEffect), "btnEffectPlay");
    // Nothing stands to its right: it grows with a longer text.
    btnEffectPlay->setGeometry(298, 105, FittingWidth(*btnEffectPlay, 88), 28);
}

void TEffectGroup::ConnectEvents()
{
    // clicked comes only from the user, never from setChecked, so SetChoices runs none of these
    // handlers or Changed.
    connect(checkEffect, &QCheckBox::clicked, this, &TEffectGroup::checkEffectClick);
    connect(checkGain, &QCheckBox::clicked, this, &TEffectGroup::checkGainClick);
    connect(checkTempo, &QCheckBox::clicked, this, &TEffectGroup::checkTempoClick);
    connect(checkFadeIn, &QCheckBox::clicked, this, &TEffectGroup::checkFadeInClick);
    connect(checkFadeOut, &QCheckBox::clicked, this, &TEffectGroup::checkFadeOutClick);
    connect(checkEQ, &QCheckBox::clicked, this, &TEffectGroup::checkEQClick);
    // Like the fades, the loudness and the limiter count from the next preview.
    connect(checkNormalise, &QCheckBox::clicked, this,
        [this](bool on) { EnableAmount(cbNormalise, lbNormalise, on); });
    // currentIndexChanged also fires on setCurrentIndex, which is how SetChoices reaches a playing
    // preview's gain and tempo.
    connect(cbGain, &QComboBox::currentIndexChanged, this, &TEffectGroup::cbGainChange);
    connect(cbTempo, &QComboBox::currentIndexChanged, this, &TEffectGroup::cbTempoChange);
    for (QCheckBox* check : { checkEffect, checkGain, checkTempo, checkFadeIn, checkFadeOut, checkEQ,
             checkLimit, checkNormalise })
        connect(check, &QCheckBox::clicked, this, &TEffectGroup::Changed);
    // activated fires only when the user picks an item, so Changed stays silent for SetChoices.
    for (QComboBox* list : { cbGain, cbTempo, cbFadeIn, cbFadeOut, cbNormalise })
        connect(list, &QComboBox::activated, this, &TEffectGroup::Changed);
}

TEffectChoices TEffectGroup::Choices() const
{
    // The values fill TEffectChoices in its declared field order, so both must change together.
    return { checkEffect->isChecked(), checkGain->isChecked(), cbGain->currentIndex(),
        checkTempo->isChecked(), cbTempo->currentIndex(), checkFadeIn->isChecked(), cbFadeIn->currentIndex(),
        checkFadeOut->isChecked(), cbFadeOut->currentIndex(), checkEQ->isChecked(), checkLimit->isChecked(),
        checkNormalise->isChecked(), cbNormalise->currentIndex() };
}

void TEffectGroup::SetChoices(const TEffectChoices& choices)
{
    // This is read before checkEQ changes, so the equalizer window and the live manager are
    // touched only when its state really changes.
    const bool eqChanged = checkEQ->isChecked() != choices.EqOn;
    checkEffect->setChecked(choices.Enabled);
    checkGain->setChecked(choices.GainOn);
    checkTempo->setChecked(choices.TempoOn);
    checkFadeIn->setChecked(choices.FadeInOn);
    checkFadeOut->setChecked(choices.FadeOutOn);
    checkEQ->setChecked(choices.EqOn);
    checkLimit->setChecked(choices.LimitOn);
    checkNormalise->setChecked(choices.NormaliseOn);
    cbNormalise->setCurrentIndex(choices.TargetIndex);
    // Index changes reach a playing preview through their own handlers.
    cbGain->setCurrentIndex(choices.GainIndex);
    cbTempo->setCurrentIndex(choices.TempoIndex);
    cbFadeIn->setCurrentIndex(choices.FadeInIndex);
    cbFadeOut->setCurrentIndex(choices.FadeOutIndex);
    // The switches' click handlers do not run for setChecked, so gain and tempo on or off are
    // passed to the live manager here.
    if (m_live) {
        m_live->SetGainOn(choices.GainOn);
        m_live->SetTempoOn(choices.TempoOn);
    }
    // checkEQClick is called by hand for the same reason: it places, shows or hides the window and
    // applies or removes the live equalizer.
    if (eqChanged)
        checkEQClick();
    // Last: the equalizer window shows only while the master switch is on.
    EnableEffectControls(checkEffect->isEnabled() && choices.Enabled);
}

void TEffectGroup::EnableEffectControls(bool On)
{
    // Every switch and the preview button follow On, while each amount needs both On and its own
    // switch. A checked switch under an off master therefore stays greyed.
    for (QWidget* control : std::initializer_list<QWidget*> { checkGain, checkFadeIn, checkFadeOut,
             checkTempo, checkEQ, btnEffectPlay, checkLimit, checkNormalise })
        control->setEnabled(On);
    EnableAmount(cbNormalise, lbNormalise, On && checkNormalise->isChecked());
    EnableAmount(cbGain, lbGain, On && checkGain->isChecked());
    EnableAmount(cbFadeIn, lbFadeIn, On && checkFadeIn->isChecked());
    EnableAmount(cbFadeOut, lbFadeOut, On && checkFadeOut->isChecked());
    EnableAmount(cbTempo, lbTempo, On && checkTempo->isChecked());
    if (m_equalizer)
        m_equalizer->setVisible(On && checkEQ->isChecked());
}

float TEffectGroup::SelectedGainDb() const
{
    return TableValue(GainDbTable, cbGain->currentIndex());
}

float TEffectGroup::SelectedTempoPercent() const
{
    return TableValue(TempoPercentTable, cbTempo->currentIndex());
}

float TEffectGroup::SelectedTargetLufs() const
{
    return TableValue(TargetLufsTable, cbNormalise->currentIndex());
}

float TEffectGroup::CutTempoPercent() const
{
    return checkEffect->isChecked() && checkTempo->isChecked() ? SelectedTempoPercent() : 0.0f;
}

void TEffectGroup::FillEffectManager(TEffectManager& Manager) const
{
    Manager.SetEnabled(checkEffect->isChecked());
    // With the master switch off only Enabled is written, and the manager's other settings stay as
    // they were.
    if (!checkEffect->isChecked())
        return;
    Manager.SetGainOn(checkGain->isChecked());
    Manager.SetGain(SelectedGainDb());
    Manager.SetFadeInOn(checkFadeIn->isChecked());
    Manager.SetFadeInMs(ComboMs(cbFadeIn));
    Manager.SetFadeOutOn(checkFadeOut->isChecked());
    Manager.SetFadeOutMs(ComboMs(cbFadeOut));
    Manager.SetTempoOn(checkTempo->isChecked());
    Manager.SetTempo(SelectedTempoPercent());
    CopyEqBands(Manager);
    Manager.SetEqOn(checkEQ->isChecked());
    // The limiter and loudness settings are plain fields, and TargetLufs is written even when
    // normalisation is off.
    Manager.LimitOn = checkLimit->isChecked();
    Manager.NormaliseOn = checkNormalise->isChecked();
    Manager.TargetLufs = SelectedTargetLufs();
}

void TEffectGroup::CopyEqBands(TEffectManager& Manager) const
{
    if (m_equalizer)
        m_equalizer->GetBands(Manager.EqBands);
}

void TEffectGroup::EqBandChanged(QObject*, int Index, int Value)
{
    // While a preview plays, each band change reaches it at once; otherwise the bands are read at
    // the next fill.
    if (m_live)
        m_live->SetBandGain(Index, true, static_cast<float>(Value));
}

void TEffectGroup::EnableForSource(bool loaded)
{
    // Losing the source unchecks the master switch and greys everything under it. Gaining one only
    // enables the switch, leaving the controls off until it is clicked.
    if (!loaded) {
        checkEffect->setChecked(false);
        EnableEffectControls(false);
    }
    checkEffect->setEnabled(loaded);
}

void TEffectGroup::checkEffectClick()
{
    EnableEffectControls(checkEffect->isChecked());
}

void TEffectGroup::checkGainClick()
{
    // Both the gain switch and the amount go to the live manager, so a playing preview hears the
    // current gain at once.
    EnableAmount(cbGain, lbGain, checkGain->isChecked());
    if (m_live) {
        m_live->SetGainOn(checkGain->isChecked());
        m_live->SetGain(SelectedGainDb());
    }
}

void TEffectGroup::checkTempoClick()
{
    EnableAmount(cbTempo, lbTempo, checkTempo->isChecked());
    if (m_live) {
        m_live->SetTempoOn(checkTempo->isChecked());
        m_live->SetTempo(SelectedTempoPercent());
    }
}

// Fades are not changed while a preview plays: they count from the next one.
void TEffectGroup::checkFadeInClick()
{
    EnableAmount(cbFadeIn, lbFadeIn, checkFadeIn->isChecked());
}

void TEffectGroup::checkFadeOutClick()
{
    EnableAmount(cbFadeOut, lbFadeOut, checkFadeOut->isChecked());
}

void TEffectGroup::cbGainChange()
{
    // This runs for every index change, including those SetChoices makes.
    if (m_live)
        m_live->SetGain(SelectedGainDb());
}

void TEffectGroup::cbTempoChange()
{
    if (m_live)
        m_live->SetTempo(SelectedTempoPercent());
}

void TEffectGroup::checkEQClick()
{
    if (m_equalizer) {
        // Placed once near the page's right edge; later it stays wherever the
        // user moved it.
        if (!m_equalizer->Positioned) {
            m_equalizer->Positioned = true;
            // Example: with the page at screen (100, 300), 600 wide, and a window frame 400 high,
            // the window goes to (500, 130), its bottom 230 below the page's top.
            const QPoint origin = m_page.mapToGlobal(QPoint(0, 0));
            m_equalizer->move(
                origin.x() + m_page.width() - 200, origin.y() - m_equalizer->frameGeometry().height() + 230);
        }
        // The callback is set again on every click, and the destructor clears it.
        m_equalizer->SetOnBandChange(
            [this](QObject* sender, int index, int value) { EqBandChanged(sender, index, value); });
        m_equalizer->setVisible(checkEQ->isChecked());
    }
    if (m_live) {
        // The live manager gets the window's bands before the equalizer is applied, so it starts
        // from what the window shows.
        CopyEqBands(*m_live);
        m_live->SetEqOn(checkEQ->isChecked());
        if (checkEQ->isChecked())
            m_live->ApplyEq();
        else
            m_live->RemoveEq();
    }
}
