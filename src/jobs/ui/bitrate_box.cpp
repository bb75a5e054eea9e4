#include "jobs/ui/bitrate_box.h"

#include "jobs/bitrates.h"

TBitrateBox::TBitrateBox(QWidget* parent)
    : QComboBox(parent)
{
    for (const int kbps : Bitrates)
        addItem(QString::number(kbps));
    SelectBitrate(DefaultBitrate);
}

int TBitrateBox::SelectedBitrate() const
{
    bool ok = false;
    const int kbps = currentText().toInt(&ok);
    return ok ? kbps : DefaultBitrate;
}

void TBitrateBox::SelectBitrate(int kbps)
{
    const int item = findText(QString::number(kbps));
    if (item >= 0)
        setCurrentIndex(item);
}
