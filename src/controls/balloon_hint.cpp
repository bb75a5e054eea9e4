/*
 * Shows a balloon-shaped hint window. The constructor lays out an icon beside a bold header set
 * over a text, with a top margin that leaves room for the tail. ShowHint fills in the contents,
 * sizes the window and places it so the tail's tip sits under the control's centre, then starts a
 * single-shot timer that hides it. Outline builds a rounded body joined to a triangular tail.
 * paintEvent strokes that outline and resizeEvent turns it into the window mask, so the painted
 * shape and the clickable shape match.
 */
#include "controls/balloon_hint.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

// The tail fills the top TailHeight pixels, and the body starts below them.
constexpr int TailHeight = 10;
constexpr int TailLeft = 16; // from the hint's left edge to the tail's tip
constexpr int TailWidth = 12;
constexpr qreal CornerRadius = 6;

} // namespace

TBalloonHint::TBalloonHint(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
    , m_icon(new QLabel(this))
    , m_header(new QLabel(this))
    , m_text(new QLabel(this))
    , m_hideTimer(new QTimer(this))
{
    setForegroundRole(QPalette::ToolTipText);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    // Plain text, so a header or text containing '<' is never read as rich text.
    m_header->setTextFormat(Qt::PlainText);
    m_text->setTextFormat(Qt::PlainText);
    m_icon->setAlignment(Qt::AlignTop);
    auto* layout = new QGridLayout(this);
    // The top margin adds the tail's height, so the labels sit inside the body and not in the tail
    // strip.
    layout->setContentsMargins(10, TailHeight + 8, 12, 10);
    layout->setHorizontalSpacing(8);
    layout->addWidget(m_icon, 0, 0, 2, 1);
    layout->addWidget(m_header, 0, 1);
    layout->addWidget(m_text, 1, 1);
    m_hideTimer->setObjectName(QStringLiteral("timerHide"));
    // Single-shot, and restarted by every ShowHint, so a new hint replaces the earlier countdown.
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &TBalloonHint::HideHint);
}

void TBalloonHint::ShowHint(
    QWidget* control, QStyle::StandardPixmap icon, const QString& header, const QString& text, int displayMs)
{
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_icon->setPixmap(style()->standardIcon(icon).pixmap(iconSize, iconSize));
    m_header->setText(header);
    QString lines = text;
    // CRLF is replaced first so it becomes one break, not two: "a\r\nb" gives "a\nb", and only
    // then does a lone "\r" become "\n".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setText(lines);
    // Sized before moving and showing, so resizeEvent's mask fits the new text.
    adjustSize();
    // For a control 100 by 24, the point (50, 24) is mapped to global coordinates and shifted left
    // by 16, so the tail tip lands at the middle of the control's bottom edge.
    move(control->mapToGlobal(QPoint(control->width() / 2, control->height())) - QPoint(TailLeft, 0));
    show();
    m_hideTimer->start(displayMs);
}

void TBalloonHint::HideHint()
{
    m_hideTimer->stop();
    hide();
}

QString TBalloonHint::Header() const
{
    return m_header->text();
}

QString TBalloonHint::Text() const
{
    return m_text->text();
}

void TBalloonHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
    painter.setBrush(palette().color(QPalette::ToolTipBase));
    // The half-pixel shift centres the 1-pixel pen on pixel rows, which keeps the lines sharp.
    painter.drawPath(Outline().translated(0.5, 0.5));
}

void TBalloonHint::resizeEvent(QResizeEvent* event)
{
    // Shaped by a mask rather than a translucent background, which needs a
    // compositing window manager.
    // The outline's pen reaches half a pixel beyond the shape on the right and bottom.
    const QPolygon shape = Outline().toFillPolygon().toPolygon();
    setMask(QRegion(shape).united(QRegion(shape.translated(1, 1))));
    QWidget::resizeEvent(event);
}

QPainterPath TBalloonHint::Outline() const
{
    // Subtracting 1 from width and height keeps the stroke within the widget on the right and
    // bottom.
    const QRectF body(0, TailHeight, width() - 1, height() - TailHeight - 1);
    QPainterPath path;
    path.addRoundedRect(body, CornerRadius, CornerRadius);
    QPainterPath tail;
    // The tail's base sits one pixel inside the body so the union leaves no gap; with these
    // constants it runs from x=10 to x=22, with the tip at (16, 0).
    tail.moveTo(TailLeft - TailWidth / 2.0, TailHeight + 1);
    tail.lineTo(TailLeft, 0);
    tail.lineTo(TailLeft + TailWidth / 2.0, TailHeight + 1);
    tail.closeSubpath();
    return path.united(tail);
}
