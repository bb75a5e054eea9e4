#pragma once
// The progress window of a cut or a join: stays on top, has no close button
// and is not modal, so the job's loop keeps running while it shows. Its
// Cancel button, or Esc, asks the job to stop; the job's host looks for that
// whenever it services the interface. GUI thread only.

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TCutterProgressForm : public QDialog {
    Q_OBJECT

public:
    explicit TCutterProgressForm(QWidget* parent = nullptr);

    // Clamps to 0..100 and shows it as "N%" and on the bar.
    void SetProgress(int percent);
    int GetProgress() const { return m_progress; }
    void SetTexts(const QString& caption, const QString& text);
    // Shows the window, not modal, centred on parent (or where it is without
    // one), active so that Esc reaches it, with no Cancel asked for yet.
    void ShowCentredOn(QWidget* parent);
    // True once Cancel was clicked or Esc pressed since the window showed.
    bool CancelRequested() const { return m_cancelRequested; }

    // Esc: Cancel, without hiding the window while the job winds down.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lbText;
    QLabel* lbPercent;
    QLabel* Image1;
    QProgressBar* ProgressBar1;
    QPushButton* btnCancel;
    int m_progress = 0;
    bool m_cancelRequested = false;
};
