#pragma once
// The joiner page: an ordered list of audio files, the fade and the gap or
// overlap between them, listening to one file or to the whole mix, and the
// join of the mix into one MP3 file. It owns the join and the mix preview and
// lays out its rooms: the file list (TJoinFileList), the output group
// (TOutputGroup), the mix preview's runs (TMixPreview) and the join's run
// under the job host (TJoinRunner).
//
// Threads: GUI thread only. The mix preview's end arrives on the engine's
// output thread and comes here through the PostToGui given to InitJoiner.

#include "base/gui_post.h"
#include "base/stream_guard.h"
#include "joiner/join_task.h"

#include <QRect>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;
class TJobHost;
class TJoinFileList;
class TOutputGroup;
class TJoinRunner;
class TJoinnerJoin;
class TJoinnerPlayer;
class TMixPreview;
class TPreferenceDataModule;

class TJoinnerFrame : public QWidget {
    Q_OBJECT

public:
    explicit TJoinnerFrame(QWidget* parent = nullptr);
    // Runs DoneJoiner if the page was initialised and not yet shut down.
    ~TJoinnerFrame() override;

    // Once, with the program's engine running: the join (reporting to
    // jobHost, which outlives the page) and the mix preview. post hands the
    // preview's end to this thread.
    void InitJoiner(TJobHost& jobHost, PostToGui post);
    // Stops both previews, before the engine goes; the engine stays the
    // program's.
    void DoneJoiner();
    // The fade, the gap and the bit rate as the last run left them; a value
    // the lists do not offer is passed over.
    void LoadPreferences(TPreferenceDataModule& preferences);
    void SavePreferences(TPreferenceDataModule& preferences) const;

    // Appends a row for the file; a file that cannot be opened is warned
    // about and not listed.
    void AddFile(const std::string& path);
    // AddFile for each file in order, as the add-file button does.
    void AddFiles(const std::vector<std::string>& files);
    // The task of the list as it stands and the timing lists' values.
    TJoinTask BuildTask() const;
    // Sum of the listed lengths in seconds; gaps and overlaps not counted.
    double ListSeconds() const;

    // Plays the selected (else the focused) row's file alone. Throws AppError
    // when it cannot be opened.
    void PlaySelected();
    void StopSelected();
    // Throws AppError when the first file cannot be opened; the page is then
    // back to not previewing.
    void StartPreview();
    void StopPreview();
    // The timing lists wait while the mix preview plays; btnPreview stops it.
    void SetPreviewing(bool on);

    // The output path for a join of files after the messages, questions and
    // save dialog it takes, or "" when the user abandoned the join. Never one
    // of files.
    std::string ResolveOutputPath(const std::vector<std::string>& files) const;
    // The name the save dialog proposes: see JoinOutputName.
    static std::string DefaultOutputName(const std::vector<std::string>& files);
    // Resolves the output and joins the list into it with the progress
    // window shown and the windows disabled, then offers to show the file.
    // Throws AppError when the join fails; the windows are back then and
    // nothing is asked.
    void ExecuteJoin();

    std::unique_ptr<TJoinnerJoin> Joiner;
    std::unique_ptr<TJoinnerPlayer> Player; // the mix preview
    StreamGuard PreviewStream; // the single-file preview; none while 0

protected:
    // Files and folders from a file manager (see DroppedFiles) are added in
    // the order dragged.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void CreateListButtons();
    void CreateOptionsGroup();
    // Each control's place at the page's smallest size, which resizeEvent
    // moves and widens from.
    std::vector<std::pair<QWidget*, QRect>> m_smallestPlaces;
    void ConnectEvents();

    // The mix preview came to its end by itself.
    void PreviewEnded();

    void btnAddFileClick();
    void btnPlaySelectClick();
    void stopPlaySelectClick();
    void btnUpClick();
    void btnDownClick();
    void ToolButton5Click(); // removes the chosen file from the list
    void ToolButton6Click(); // empties the list
    void lvSourceFileDblClick();
    void btnPreviewClick();
    void btnExecuteClick();

    std::unique_ptr<TMixPreview> m_mixPreview;
    std::unique_ptr<TJoinRunner> m_joinRunner;
    bool m_initialised = false; // between InitJoiner and DoneJoiner

    QToolButton* btnAddFile;
    TJoinFileList* lvSourceFile; // the files in join order
    QToolButton* btnPlaySelect;
    QToolButton* stopPlaySelect;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* ToolButton5; // removes the chosen file
    QToolButton* ToolButton6; // empties the list
    QGroupBox* gboxOptions; // the timing between files and the mix preview
    QComboBox* cbFade; // seconds of fade at each junction
    QComboBox* cbSilence; // seconds of gap between files; below 0 an overlap
    QLabel* lbOverlapNote;
    QPushButton* btnPreview; // starts and stops the mix preview
    QLabel* lbPreviewTime; // the mix preview's position and length while it plays
    // Off by default: the join brings every file to JoinLoudnessLufs first.
    QCheckBox* checkLoudness;
    TOutputGroup* gboxOut;
};
