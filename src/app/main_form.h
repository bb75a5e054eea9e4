#pragma once
// The main window: the page control with the cutter, joiner, help and about
// pages. It can be resized and maximised; the pages take the room. Creating it initialises the cutter page
// and then the joiner page; closing it stops the joiner's previews and frees the cutter's players. Local
// files dropped on it outside the joiner page become the cutter page's source, and so does a recording the
// recorder window, which the cutter page's record button opens, hands over. GUI thread only.

#include "jobs/ui/widget_job_host.h"

#include <QPointer>
#include <QWidget>

#include <string>

class QPlainTextEdit;
class QTabWidget;
class TCutterFrame;
class TCutterProgressForm;
class TEqualizerForm;
class TJoinnerFrame;
class TPreferenceDataModule;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // progressForm: the progress window of cuts and joins; it outlives the
    // main window.
    explicit TMainForm(TCutterProgressForm& progressForm);

    // False when the creation handler failed; showing the window then ends
    // the program.
    bool Initialised() const { return m_initialised; }
    TCutterFrame* CutterFrame() const { return CutterFrame1; }
    TJoinnerFrame* JoinnerFrame() const { return JoinnerFrame1; }
    // The equalizer window of the cutter page, disabled with this window
    // during a cut; it may be freed first.
    void SetEqualizerWindow(TEqualizerForm* window);
    // Gives the window the size (and maximised state) it had when it last
    // closed, and keeps them there when it closes; preferences outlive the
    // window's closing. The same for the pages' and the recorder window's
    // choices and the file dialogs' last folder: each reads them here (the
    // recorder window each time it opens) and writes them back as it closes.
    void UsePreferences(TPreferenceDataModule& preferences);
    // Makes file the cutter page's source, as the program does with the file
    // it is started with. A file that cannot be opened is reported as an
    // error, and the window goes on as it was.
    void OpenAtStart(const std::string& file);

protected:
    // Sets the caption, or ends the event loop when creation failed.
    void showEvent(QShowEvent* event) override;
    // Stops every preview and frees the players first and hides the
    // equalizer window, so the program ends. Refused only while the window is
    // disabled, as during a cut or a join.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreatePages();
    // Initialises the cutter and joiner pages once the window is built; a
    // failure is reported and leaves Initialised false.
    void FormCreate();

    TWidgetJobHost m_jobHost;
    QPointer<TEqualizerForm> m_equalizer;
    TPreferenceDataModule* m_preferences = nullptr;
    bool m_initialised = false;
    QTabWidget* JvPageControl1; // the page control
    // The pages, in their order on the page control: cutter, joiner, help, about.
    QWidget* TabSheet1;
    QWidget* TabSheet4;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    TCutterFrame* CutterFrame1; // on TabSheet1
    TJoinnerFrame* JoinnerFrame1; // on TabSheet4
    QPlainTextEdit* Memo1; // the help text, on TabSheet2
};
