#pragma once
// The cutter page's output group: where the cut file goes, its name, bit rate
// and format, and the button that starts the cut. The page owns the cut job;
// this group only asks for the cut and resolves the output path.
//
// Threads: GUI thread only.

#include "jobs/output_format.h"
#include "jobs/ui/bitrate_box.h"

#include <QGroupBox>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TBalloonHint;
class TOutputFolderChoice;
class TPreferenceDataModule;

class TOutputGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TOutputGroup(QWidget* parent = nullptr);

    // The output path for a cut in format of sourceFile, after the messages,
    // questions and save dialog it takes, or "" when the user abandoned the
    // cut. It ends in the format's extension (WithFormatExtension); "next to
    // the source" is the music folder for a source in the program's own
    // folders (OutputFolderBesideSource). A typed name never resolves to the
    // source file itself. Throws AppError when the output goes next to the
    // source and sourceFile is empty or has no folder.
    std::string ResolveOutputPath(TOutputFormat format, const std::string& sourceFile) const;
    int SelectedBitrate() const { return cbBitrate->SelectedBitrate(); }
    // Names the output after the source: "[铃]song.mp3" for /music/song.wma,
    // "[铃]song.m4r" while the format is M4R.
    void SetDefaultOutputName(const std::string& sourcePath);
    // Enables the group's controls while a source is loaded; the folder edit
    // then only while the chosen folder is.
    void EnableForSource(bool loaded);
    // Where the cut goes (the source's folder or the chosen one, and that
    // folder), the format a click on btnExecute cuts to and the bit rate, as
    // the last run left them; a value the controls do not offer is passed
    // over.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;

signals:
    // The user asked for a cut in this format.
    void cutRequested(TOutputFormat format);

protected:
    // cbBitrate's pointer enter and leave.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();

    // The format a click cuts to, and the name's extension after it.
    void SetFormat(TOutputFormat format);
    // A name ending in one format's extension gets the chosen format's, so
    // the box shows what will be written; any other name stays as typed.
    void ShowFormatExtension();

    void btnExecuteClick();
    void miMp3Click();
    void miM4rClick();
    void cbBitrateMouseEnter();
    void cbBitrateMouseLeave();

    // The format a click on btnExecute cuts to: the one last chosen from its menu.
    TOutputFormat m_format = TOutputFormat::Mp3;
    // The cut: a click cuts to m_format, its menu pMenuOutputFormat offers both formats.
    QToolButton* btnExecute;
    QMenu* pMenuOutputFormat;
    // The menu's items: cut to MP3, cut to an iPhone ringtone.
    QAction* miMp3;
    QAction* miM4r;
    TOutputFolderChoice* m_folder;
    QLabel* m_outFileNameLabel;
    QLineEdit* edtOutFileName;
    QLabel* m_bitrateLabel;
    TBitrateBox* cbBitrate;
    QLabel* m_kbpsLabel;
    TBalloonHint* Hint1; // cbBitrate's balloon hint
};
