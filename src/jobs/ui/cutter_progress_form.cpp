/*
 * A fixed-size, always-on-top, non-modal progress dialog for a cut. SetProgress clamps the value
 * and shows it as a percentage. ShowCentredOn resets the cancel state and shows the dialog over
 * its parent. Cancelling only records the request in m_cancelRequested and disables the button,
 * leaving the dialog open for the job to notice.
 */
#include "jobs/ui/cutter_progress_form.h"

#include "base/ui/widget_text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

TCutterProgressForm::TCutterProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , lbText(new QLabel(QTr("正在剪切，请稍等……"), this))
    , lbPercent(new QLabel(QStringLiteral("0%"), this))
    , Image1(new QLabel(this))
    , ProgressBar1(new QProgressBar(this))
    , btnCancel(new QPushButton(QTr("取消"), this))
{
    setWindowTitle(QTr("正在剪切"));
    // The children sit at absolute positions, so the size is fixed to match them.
    setFixedSize(339, 153);
    setModal(false);

    lbText->setObjectName(QStringLiteral("lbText"));
    lbText->setGeometry(24, 32, 200, 20);
    lbPercent->setObjectName(QStringLiteral("lbPercent"));
    lbPercent->setGeometry(230, 32, 50, 20);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(282, 20, 38, 38);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MediaSeekForward).pixmap(38, 38));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(24, 88, 289, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Right-aligned under the bar; a longer caption grows to the left.
    const int width = std::max(80, btnCancel->sizeHint().width());
    // 313 is the bar's right edge (24 + 289), so an 80-pixel button starts at 233.
    btnCancel->setGeometry(313 - width, 116, width, 28);
    // Not auto-default, so pressing Enter in the dialog does not set off a cancel.
    btnCancel->setAutoDefault(false);
    // Goes through the overridden reject, so a click never closes the dialog.
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
    SetProgress(0);
}

void TCutterProgressForm::SetProgress(int percent)
{
    m_progress = std::clamp(percent, 0, 100);
    lbPercent->setText(QString::number(m_progress) + QLatin1Char('%'));
    ProgressBar1->setValue(m_progress);
}

void TCutterProgressForm::SetTexts(const QString& caption, const QString& text)
{
    setWindowTitle(caption);
    lbText->setText(text);
}

void TCutterProgressForm::ShowCentredOn(QWidget* parent)
{
    // Each showing starts with no pending cancel and a live button.
    m_cancelRequested = false;
    btnCancel->setEnabled(true);
    show();
    // Centred by the frame, which the window system gives it only once shown.
    if (parent) {
        QRect frame = frameGeometry();
        frame.moveCenter(parent->frameGeometry().center());
        move(frame.topLeft());
    }
    raise();
    activateWindow();
    btnCancel->setFocus();
}

void TCutterProgressForm::reject()
{
    // Escape also calls reject, and like the button it only records the request.
    m_cancelRequested = true;
    btnCancel->setEnabled(false);
}

void TCutterProgressForm::closeEvent(QCloseEvent* event)
{
    // The window system cannot close the dialog; it disappears only when code hides it.
    event->ignore();
}
