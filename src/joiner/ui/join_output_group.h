#pragma once
// The joiner page's output group: where the mix goes, its name and bit rate,
// and the button that starts the join. The page runs the join; this group
// only asks for it and resolves the output path.
//
// Threads: GUI thread only.

#include "jobs/ui/bitrate_box.h"

#include <QGroupBox>
#include <string>
#include <vector>

class QLineEdit;
class QToolButton;
class TBalloonHint;
class TOutputFolderChoice;
class TPreferenceDataModule;

class TJoinOutputGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TJoinOutputGroup(QWidget* parent = nullptr);

    // The output path for a join of files after the messages, questions and
    // save dialog it takes, or "" when the user abandoned the join. Never one
    // of files; always ending in ".mp3" (WithFormatExtension). "Next to the
    // source" is the first file's folder (OutputFolderBesideSource).
    std::string ResolveOutputPath(const std::vector<std::string>& files) const;
    int SelectedBitrate() const { return cbBitrate->SelectedBitrate(); }
    // The bit rate as the last run left it; one the list does not offer is
    // passed over.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;

signals:
    // btnExecute was clicked.
    void joinRequested();

protected:
    // edtOutFileName's pointer enter and leave.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();

    void edtOutFileNameMouseEnter();
    void edtOutFileNameMouseLeave();
    void edtOutFileNameChange();

    QToolButton* btnExecute; // starts the join
    TOutputFolderChoice* m_folder; // beside the first listed file, or a chosen folder
    QLineEdit* edtOutFileName; // empty: the save dialog proposes a name
    TBitrateBox* cbBitrate;
    TBalloonHint* Hint1; // edtOutFileName's hint while it is empty
};
