#pragma once
// The joiner page: an ordered list of audio files, the fade and the gap or
// overlap between them, listening to one file or to the whole mix, and the
// join of the mix into one MP3 file. The list is the page's document: its
// row order is the join order. It owns the join and the mix preview.
//
// Threads: GUI thread only. The mix preview's end arrives on the engine's
// output thread and comes here through the PostToGui given to InitJoiner.

#include "base/gui_post.h"
#include "base/stream_guard.h"
#include "joiner/join_task.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBalloonHint;
class TJobHost;
class TJoinnerJoin;
class TJoinnerPlayer;

class TJoinnerFrame : public QWidget {
    Q_OBJECT

public:
    // The list's columns; the last two are not shown.
    enum Column { ColumnName, ColumnDuration, ColumnMs, ColumnPath };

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

    // Appends a row for the file; a file that cannot be opened is warned
    // about and not listed.
    void AddFile(const std::string& path);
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
    // The files' names without folder and extension joined by "_", plus
    // ".mp3". A joined name of 120 units or more is cut to its first 60,
    // counting a non-ASCII character as 2 units (as a double-byte code page
    // did) and never cutting one in half.
    static std::string DefaultOutputName(const std::vector<std::string>& files);
    // Resolves the output and joins the list into it with the progress
    // window shown and the windows disabled, then offers to show the file.
    // Throws AppError when the join fails; the windows are back then and
    // nothing is asked.
    void ExecuteJoin();
    // seconds of mix written so far; services the interface when the whole
    // percentage shown changes.
    void JoinProgress(double seconds);

    std::unique_ptr<TJoinnerJoin> Joiner;
    std::unique_ptr<TJoinnerPlayer> Player;
    double TotalSeconds = 0;
    StreamGuard PreviewStream; // the single-file preview; none while 0

protected:
    // edtOutFileName's pointer enter and leave.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateListControls();
    void CreateOptionsGroup();
    void CreateOutputGroup();
    void ConnectEvents();

    void AddFiles();
    void MoveFocusedRow(int step, const char* noRowText);
    static void SwapRows(QTreeWidgetItem* a, QTreeWidgetItem* b);
    // What the engine's output thread runs when mix number run ends by
    // itself: posts PreviewEnded, which runs only while run is still the
    // latest mix and the page still exists.
    std::function<void()> PreviewEndNotifier(int run);
    // Reports a later file that could not be opened.
    void PreviewEnded();
    int SelectedBitrate() const;

    void btnAddFileClick();
    void btnPlaySelectClick();
    void stopPlaySelectClick();
    void btnUpClick();
    void btnDownClick();
    void ToolButton5Click();
    void ToolButton6Click();
    void lvSourceFileDblClick();
    void btnPreviewClick();
    void btnExecuteClick();
    void radioOutAsSourceClick();
    void radioOutToUserDefineClick();
    void BrowseOutDir();
    void edtOutFileNameMouseEnter();
    void edtOutFileNameMouseLeave();
    void edtOutFileNameChange();

    TJobHost* m_jobHost = nullptr;
    PostToGui m_post;
    // Expires with the page; a posted preview end checks it first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_previewRun = 0; // number of the latest mix started or stopped
    bool m_initialised = false; // between InitJoiner and DoneJoiner

    QToolButton* btnAddFile;
    QTreeWidget* lvSourceFile;
    QToolButton* btnPlaySelect;
    QToolButton* stopPlaySelect;
    QToolButton* btnUp;
    QToolButton* btnDown;
    QToolButton* ToolButton5;
    QToolButton* ToolButton6;
    QGroupBox* gboxOptions;
    QComboBox* cbFade;
    QComboBox* cbSilence;
    QLabel* lbOverlapNote;
    QPushButton* btnPreview;
    QGroupBox* gboxOut;
    QToolButton* btnExecute;
    QRadioButton* radioOutAsSource;
    QRadioButton* radioOutToUserDefine;
    QLineEdit* edtOutDir; // its browse button is the action m_browseOutDir, drawn inside it
    QAction* m_browseOutDir;
    QLineEdit* edtOutFileName;
    QComboBox* cbBitrate;
    TBalloonHint* Hint1;
};
