/*
 * Shows a peak level as a bar and a text label side by side. SetPeakDb clamps the value for the
 * bar but gives it unclamped to the text. resizeEvent lays the two out, with the label taking a
 * fixed width at the right.
 */
#include "recorder/ui/level_meter.h"

#include "controls/object_name.h"

#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

namespace {

// The bar counts tenths of a decibel above its floor.
constexpr int FloorDb = -60;
constexpr int TextWidth = 62;

} // namespace

TLevelMeter::TLevelMeter(QWidget* parent)
    : QWidget(parent)
    , pbLevel(Named(new QProgressBar(this), "pbLevel"))
    , lbLevel(Named(new QLabel(this), "lbLevel"))
{
    // 600 steps: -60 dB maps to 0 and 0 dB maps to 600.
    pbLevel->setRange(0, -FloorDb * 10);
    pbLevel->setTextVisible(false);
    lbLevel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Clear();
}

void TLevelMeter::SetPeakDb(double db)
{
    // For example, -6.04 dB fills (−6.04+60)×10 = 539.6, rounded to 540; +3 dB is clamped to a
    // full bar, and NaN or -∞ to an empty one.
    const double shown = std::isfinite(db) ? std::clamp(db, double(FloorDb), 0.0) : FloorDb;
    pbLevel->setValue(static_cast<int>(std::lround((shown - FloorDb) * 10)));
    // The text gets the raw value, so a peak above 0 dB reads as a positive figure.
    lbLevel->setText(PeakText(db));
}

void TLevelMeter::Clear()
{
    pbLevel->setValue(0);
    lbLevel->clear();
}

QString TLevelMeter::PeakText(double db)
{
    if (!std::isfinite(db))
        return QStringLiteral("-∞");
    return QString::number(db, 'f', 1) + QStringLiteral(" dB");
}

void TLevelMeter::resizeEvent(QResizeEvent*)
{
    const int barHeight = std::min(height(), 14);
    // The bar is centred vertically, at most 14 px tall, and its width never goes below zero.
    pbLevel->setGeometry(0, (height() - barHeight) / 2, std::max(0, width() - TextWidth - 4), barHeight);
    lbLevel->setGeometry(width() - TextWidth, 0, TextWidth, height());
}
