#pragma once
// The bit-rate list of the cutter's and the joiner's output groups: every
// offered bit rate (Bitrates), DefaultBitrate chosen at first, and for a cut
// "原始音质（不重新编码）" (SourceQuality) after them.
//
// Threads: GUI thread only.

#include <QComboBox>
#include <optional>
#include <string>

class TBitrateBox : public QComboBox {
    Q_OBJECT

public:
    explicit TBitrateBox(bool offersSourceQuality, QWidget* parent = nullptr);

    // The chosen value in kbit/s, or SourceQuality.
    int SelectedBitrate() const;
    // Chooses kbps (or SourceQuality); one the list does not offer, or the
    // source quality while it cannot be had, is passed over.
    void SelectBitrate(int kbps);
    // Whether the source quality can be had, and why not (the item's tip)
    // when it cannot: it is greyed out then, and a list showing it turns to
    // DefaultBitrate.
    void SetSourceQualityObstacle(const std::optional<std::string>& obstacle);
    bool SourceQualityOffered() const { return m_sourceQualityItem >= 0; }
    // What the closed list shows for item: its text, or "原始音质" for the
    // source quality, which fits where a bit rate does (the drop-down shows
    // the item whole).
    QString ClosedText(int item) const;

protected:
    // Shows the chosen item's ClosedText.
    void paintEvent(QPaintEvent* event) override;

private:
    int m_sourceQualityItem = -1;
};
