#include "jobs/ui/bitrate_box.h"

#include "base/ui/widget_text.h"
#include "jobs/bitrates.h"

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

TBitrateBox::TBitrateBox(bool offersSourceQuality, QWidget* parent)
    : QComboBox(parent)
{
    for (const int kbps : Bitrates)
        addItem(QString::number(kbps), kbps);
    if (offersSourceQuality) {
        m_sourceQualityItem = count();
        addItem(QTr("原始音质（不重新编码）"), SourceQuality);
        // Wide enough for a bit rate or the short text (paintEvent), not the
        // whole item's.
        setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        setMinimumContentsLength(3);
        setMinimumWidth(fontMetrics().horizontalAdvance(QTr("原始音质")) + 32);
        view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
    }
    SelectBitrate(DefaultBitrate);
}

int TBitrateBox::SelectedBitrate() const
{
    bool ok = false;
    const int kbps = currentData().toInt(&ok);
    // Data that is not an int, as when no item is current, falls back to DefaultBitrate.
    return ok ? kbps : DefaultBitrate;
}

void TBitrateBox::SelectBitrate(int kbps)
{
    const int item = findData(kbps);
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    // A disabled item is skipped and the current choice stays. With a model that is not a
    // QStandardItemModel, nothing is selected.
    if (item >= 0 && items && items->item(item)->isEnabled())
        setCurrentIndex(item);
}

QString TBitrateBox::ClosedText(int item) const
{
    // item >= 0 keeps an empty selection (-1) from matching an absent source item, which is also
    // -1.
    return item == m_sourceQualityItem && item >= 0 ? QTr("原始音质") : itemText(item);
}

void TBitrateBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = ClosedText(currentIndex());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TBitrateBox::SetSourceQualityObstacle(const std::optional<std::string>& obstacle)
{
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (m_sourceQualityItem < 0 || !items)
        return;
    QStandardItem* item = items->item(m_sourceQualityItem);
    item->setEnabled(!obstacle);
    item->setToolTip(obstacle ? QString::fromStdString(*obstacle) : QString());
    // Only a blocked source quality that is currently showing is moved off; lifting the obstacle
    // never selects it again.
    if (obstacle && currentIndex() == m_sourceQualityItem)
        SelectBitrate(DefaultBitrate);
}
