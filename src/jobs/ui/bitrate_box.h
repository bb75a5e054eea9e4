#pragma once
// The bit-rate list of the cutter's and the joiner's output groups: every
// offered bit rate (Bitrates), DefaultBitrate chosen at first.
//
// Threads: GUI thread only.

#include <QComboBox>

class TBitrateBox : public QComboBox {
    Q_OBJECT

public:
    explicit TBitrateBox(QWidget* parent = nullptr);

    // The chosen value in kbit/s; DefaultBitrate when the text is not an integer.
    int SelectedBitrate() const;
    // Chooses kbps; one the list does not offer is passed over.
    void SelectBitrate(int kbps);
};
