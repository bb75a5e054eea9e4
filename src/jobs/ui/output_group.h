#pragma once
// The output group of the cutter and joiner pages: where the file goes, its
// name, bit rate and format, and the button that starts the job. The page
// owns the job; this group only asks for it and resolves the output path.
//
// Threads: GUI thread only.

#include "jobs/output_format.h"
#include "jobs/ui/bitrate_box.h"

#include <QGroupBox>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TBalloonHint;
class TOutputFolderChoice;
class TPreferenceDataModule;

// What differs between the pages' groups.
struct TOutputGroupSetup {
    QString besideSourceText; // radioOutAsSource's text
    std::string browseText; // what the folder dialog says the folder is for
    QString executeText; // btnExecute's text
    bool offersM4r = false; // btnExecute's menu offers MP3 and M4R; MP3 alone otherwise
    bool offersSourceQuality = false; // the bit-rate list ends in the source quality
    std::string preferenceSection; // "Cutter", "Joiner"
};

class TOutputGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TOutputGroup(TOutputGroupSetup setup, QWidget* parent = nullptr);

    // The output path for a job in format reading inputs, after the
    // messages, questions and save dialog it takes, or "" when the user
    // abandoned the job. It ends in the format's extension
    // (WithFormatExtension) and is none of inputs. "Next to the source" is
    // the first input's folder, or the music folder for one in the program's
    // own folders (OutputFolderBesideSource). proposedName: what the save
    // dialog proposes when no name is typed. Throws AppError when the output
    // goes next to the source and there is no input or it has no folder.
    std::string ResolveOutputPath(TOutputFormat format, const std::vector<std::string>& inputs,
        const std::string& proposedName = {}) const;
    int SelectedBitrate() const { return cbBitrate->SelectedBitrate(); }
    // Names the output after the source: "[铃]song.mp3" for /music/song.wma,
    // with the chosen format's extension.
    void SetDefaultOutputName(const std::string& sourcePath);
    // Enables the group's controls while a source is loaded; the folder edit
    // then only while the chosen folder is.
    void EnableForSource(bool loaded);
    // Where the file goes, the format a click on btnExecute writes and the
    // bit rate, as the last run left them; a value the controls do not offer
    // is passed over.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;

    // Why a job in a format cannot be had in the source quality, nothing when
    // it can; the list greys the choice out with the reason as its tip.
    using SourceQualityCheck = std::function<std::optional<std::string>(TOutputFormat)>;
    void SetSourceQualityCheck(SourceQualityCheck check) { m_sourceQualityCheck = std::move(check); }
    // Asks the check again for the format a click writes: after the source
    // or the effects changed (a format chosen asks by itself).
    void RefreshSourceQuality();

signals:
    // The user asked for the job in this format.
    void executeRequested(TOutputFormat format);

protected:
    // The pointer entering and leaving cbBitrate and edtOutFileName.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();

    void ChooseFormat(TOutputFormat format);
    void ShowHintFor(QObject* watched);
    void ShowSourceQualityHint();

    TOutputGroupSetup m_setup;
    // The format a click on btnExecute writes: the one last chosen from its menu.
    TOutputFormat m_format = TOutputFormat::Mp3;
    // Starts the job; with M4R offered, a click writes m_format and its menu
    // pMenuOutputFormat offers both formats.
    QToolButton* btnExecute;
    QMenu* pMenuOutputFormat = nullptr;
    QAction* miMp3 = nullptr;
    QAction* miM4r = nullptr;
    TOutputFolderChoice* m_folder;
    QLineEdit* edtOutFileName; // empty: the save dialog proposes a name
    TBitrateBox* cbBitrate;
    TBalloonHint* Hint1; // cbBitrate's, and edtOutFileName's while it is empty
    SourceQualityCheck m_sourceQualityCheck;
};
