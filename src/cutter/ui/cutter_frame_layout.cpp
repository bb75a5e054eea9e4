// The cutter page's controls, made at their places at the page's smallest
// size, and laid out again when the page grows.

#include "cutter/ui/cutter_frame.h"

#include "base/ui/widget_text.h"
#include "controls/bgr_color.h"
#include "controls/button_width.h"
#include "controls/multi_slider_trackbar.h"
#include "controls/object_name.h"
#include "controls/spin_button.h"
#include "cutter/ui/effect_group.h"
#include "cutter/ui/waveform_view.h"
#include "cutter/ui/widget_cutter_images.h"
#include "jobs/ui/output_group.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

void TCutterFrame::CreateControls()
{
    // The page's smallest size before the waveform is added; the places recorded in CreateWaveform
    // are taken at this size.
    resize(448, 456);

    GroupBox1 = Named(new QGroupBox(QTr("选择音乐文件，或录制电影、游戏的声音、卡拉OK"), this), "GroupBox1");
    GroupBox1->setGeometry(4, 0, 440, 58);
    edtSourceFile = Named(new QLineEdit(GroupBox1), "edtSourceFile");
    edtSourceFile->setGeometry(10, 24, 258, 24);
    edtSourceFile->setReadOnly(true);
    // The read-only path box takes the button face colour as its background.
    QPalette facePalette = edtSourceFile->palette();
    facePalette.setColor(QPalette::Base, facePalette.color(QPalette::Button));
    edtSourceFile->setPalette(facePalette);
    btnOpenSource = Named(new QPushButton(QTr("打开"), GroupBox1), "btnOpenSource");
    btnOpenSource->setGeometry(276, 22, 76, 28);
    btnOpenSource->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnOpenSource->setToolTip(QTr("打开音乐文件 (Ctrl+O)"));
    btnRecord = Named(new QPushButton(QTr("录音"), GroupBox1), "btnRecord");
    btnRecord->setGeometry(358, 22, 76, 28);
    btnRecord->setIcon(RecordImage());

    gboxSetPos = Named(new QGroupBox(QTr("设置剪切点"), this), "gboxSetPos");
    gboxSetPos->setGeometry(4, 62, 440, 156);
    trackBarSource = Named(new TMultiSliderTrackbar(gboxSetPos), "trackBarSource");
    trackBarSource->setGeometry(6, 20, 377, 32);
    trackBarSource->SetMarginLeft(8);
    trackBarSource->SetMarginTop(1);
    trackBarSource->SetMarginRight(8);
    trackBarSource->SetRangeColor(ColorFromBgr(15915206));
    trackBarSource->SetBarBorderColor(ColorFromBgr(15252397));
    trackBarSource->SetBarColor(ColorFromBgr(15461355));
    btnSourcePlay = Named(new QToolButton(gboxSetPos), "btnSourcePlay");
    btnSourcePlay->setGeometry(392, 22, 38, 26);
    btnSourcePlay->setIconSize(QSize(12, 12));
    btnSourcePlay->setToolTip(QTr("播放/暂停 (空格)"));

    Panel1 = Named(new QFrame(gboxSetPos), "Panel1");
    Panel1->setGeometry(268, 56, 162, 22);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(13);
    Panel1->setFont(tahoma);
    Panel1->setToolTip(QTr("← →：播放位置后退、前进 1 秒（按住 Shift：0.1 秒）"));
    lbCurrentTime = Named(new QLabel(QStringLiteral("00:00.000"), Panel1), "lbCurrentTime");
    lbCurrentTime->setGeometry(2, 3, 72, 16);
    lbCurrentTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = Named(new QLabel(QStringLiteral("/"), Panel1), "Label3");
    Label3->setGeometry(77, 3, 8, 16);
    lbTotalTime = Named(new QLabel(QStringLiteral("00:00.000"), Panel1), "lbTotalTime");
    lbTotalTime->setGeometry(87, 3, 72, 16);

    btnStartPoint = Named(new QPushButton(QTr("设为开始"), gboxSetPos), "btnStartPoint");
    btnStartPoint->setGeometry(10, 86, 88, 28);
    btnStartPoint->setIcon(PointImage(true));
    btnStartPoint->setToolTip(QTr("将当前播放位置设为开始 (B)"));
    edtStartPoint = Named(new QLineEdit(gboxSetPos), "edtStartPoint");
    edtStartPoint->setGeometry(102, 88, 84, 24);
    spinStartPoint = Named(new TSpinButton(gboxSetPos), "spinStartPoint");
    spinStartPoint->setGeometry(186, 88, 17, 24);
    btnEndPoint = Named(new QPushButton(QTr("设为结束"), gboxSetPos), "btnEndPoint");
    btnEndPoint->setGeometry(224, 86, 88, 28);
    btnEndPoint->setIcon(PointImage(false));
    btnEndPoint->setToolTip(QTr("将当前播放位置设为结束 (N)"));
    edtEndPoint = Named(new QLineEdit(gboxSetPos), "edtEndPoint");
    edtEndPoint->setGeometry(316, 88, 84, 24);
    spinEndPoint = Named(new TSpinButton(gboxSetPos), "spinEndPoint");
    spinEndPoint->setGeometry(400, 88, 17, 24);
    // Both time boxes get the same start text, tooltip and input-method setting.
    for (QLineEdit* edit : { edtStartPoint, edtEndPoint }) {
        edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        edit->setText(QStringLiteral("00:00.000"));
        edit->setToolTip(QTr("输入“分:秒”或“秒”，例如 1:05.5 或 90；回车确认，Esc 放弃"));
    }

    trackBarSeg = Named(new QSlider(Qt::Horizontal, gboxSetPos), "trackBarSeg");
    trackBarSeg->setGeometry(10, 124, 121, 24);
    trackBarSeg->setRange(0, 30);
    trackBarSeg->setPageStep(0);
    btnSegPlay = Named(new QPushButton(QTr("片段试听"), gboxSetPos), "btnSegPlay");
    // Nothing stands to its right: it grows with a longer text.
    btnSegPlay->setGeometry(136, 121, FittingWidth(*btnSegPlay, 88), 28);
    // Beside the points and what plays them, two short lines.
    lbLoudness = Named(new QLabel(gboxSetPos), "lbLoudness");
    // The label fills from just right of the segment button to the group's inner edge; with the
    // button at 136 and 88 wide, right() is 223, so the label starts at 231 and is 201 wide.
    const int loudnessLeft = btnSegPlay->geometry().right() + 8;
    lbLoudness->setGeometry(loudnessLeft, 118, 432 - loudnessLeft, 34);

    EffectGroup = Named(new TEffectGroup(*this), "EffectGroup");
    EffectGroup->setGeometry(4, 224, 440, 138);
    gboxOut = new TOutputGroup({ QTr("输出到源文件所在的目录"), Tr("请选择剪切文件的存放目录。"),
                                   QTr("开始剪切"), true, true, "Cutter" },
        this);
    gboxOut->setGeometry(4, 368, 440, 84);

    // Both timers are only made and given intervals here, 200 ms and 500 ms; none is started.
    timerMain = Named(new QTimer(this), "timerMain");
    timerMain->setInterval(200);
    timerSeg = Named(new QTimer(this), "timerSeg");
    timerSeg->setInterval(500);
}

namespace {

// The waveform's height at the page's smallest size, and its gap to the
// track bar below it.
constexpr int WaveHeight = 72;
constexpr int WaveGap = 2;

} // namespace

// Places the waveform over the track bar, records every other control's place at the smallest
// size, then grows the page by the waveform's height so ArrangeControls can push the controls
// below it.
void TCutterFrame::CreateWaveform()
{
    waveSource = Named(new TWaveformView(*trackBarSource, gboxSetPos), "waveSource");
    const QRect bar = trackBarSource->geometry();
    waveSource->setGeometry(bar.x(), bar.y(), bar.width(), WaveHeight);
    waveSource->setToolTip(QTr(
        "单击把播放位置移到这里；拖动绿色标记设置剪切点（按住 Shift 对齐到最安静的一毫秒）；Ctrl+滚轮缩放"));
    // findChildren searches all descendants, so the parent test keeps only the page's own children
    // and those of the two upper groups; controls inside the effect, output and time panels move
    // with their parent.
    for (QWidget* child : findChildren<QWidget*>()) {
        QWidget* parent = child->parentWidget();
        if (child != waveSource && (parent == this || parent == GroupBox1 || parent == gboxSetPos))
            m_smallestPlaces.emplace_back(child, child->geometry());
    }
    // From 448 by 456 this gives 448 by 530, the waveform's 72 and its 2-pixel gap added.
    m_smallestSize = QSize(size().width(), size().height() + WaveHeight + WaveGap);
    setMinimumSize(m_smallestSize);
    resize(m_smallestSize);
    ArrangeControls();
}

// Lays every recorded control out from its smallest place: extra width widens or shifts it, and
// extra height goes entirely to the waveform, pushing everything under it down.
void TCutterFrame::ArrangeControls()
{
    // For a page of 600 by 600 wider is 152, waveHeight is 72 + 70 = 142 and lower is 144.
    const int wider = std::max(0, width() - m_smallestSize.width());
    // Sizes below the smallest clamp to zero growth, so nothing shrinks below its recorded place.
    const int waveHeight = WaveHeight + std::max(0, height() - m_smallestSize.height());
    const int lower = waveHeight + WaveGap;
    for (const auto& [control, smallest] : m_smallestPlaces) {
        QRect place = smallest;
        QWidget* parent = control->parentWidget();
        // Each of the page's own groups widens; the cut-point group also grows taller by the
        // shift, and every group below it moves down, leaving only the top group in place.
        if (parent == this) {
            place.setWidth(smallest.width() + wider);
            if (control == gboxSetPos)
                place.setHeight(smallest.height() + lower);
            else if (control != GroupBox1)
                place.moveTop(smallest.top() + lower);
        } else if (parent == gboxSetPos) {
            // Inside the cut-point group every control moves down by the waveform's height and
            // gap, which is what opens the room above the track bar.
            place.moveTop(smallest.top() + lower);
            // The track bar and the loudness label stretch, while the play button and the time
            // panel keep to the group's right edge.
            if (control == trackBarSource || control == lbLoudness)
                place.setWidth(smallest.width() + wider);
            else if (control == btnSourcePlay || control == Panel1)
                place.moveLeft(smallest.left() + wider);
        } else if (control == edtSourceFile) {
            // In the top group the path box stretches and the two buttons keep to the right.
            place.setWidth(smallest.width() + wider);
        } else if (control == btnOpenSource || control == btnRecord) {
            place.moveLeft(smallest.left() + wider);
        }
        control->setGeometry(place);
    }
    const QRect bar = trackBarSource->geometry();
    // The track bar has already moved down by lower, so the waveform starts at the track bar's
    // recorded top and ends 2 pixels above the bar.
    waveSource->setGeometry(bar.x(), bar.y() - lower, bar.width(), waveHeight);
    // The effect group's box, not the group, draws its frame.
    if (auto* box = EffectGroup->findChild<QGroupBox*>(QStringLiteral("gboxEffect")))
        box->resize(EffectGroup->size());
}

void TCutterFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Until CreateWaveform has recorded the places there is nothing to lay out.
    if (m_smallestPlaces.empty())
        return;
    ArrangeControls();
    // The sliders are placed again after the track bar has its new size.
    PlaceSliders();
}

void TCutterFrame::PlaceSliders()
{
    m_points->MoveSlider(TPoint::Start);
    m_points->MoveSlider(TPoint::End);
    m_sourcePlayback->PlaceSlider();
}

void TCutterFrame::LoadSliderImages()
{
    // Rows are the main slider, slider 1 and slider 2; in each row the first image is the normal
    // one and the second the highlight.
    const QPixmap images[3][2] = {
        { QPixmap(QString::fromLatin1(DefaultSliderMainImage)),
            QPixmap(QString::fromLatin1(SliderMainHighlightImage)) },
        { QPixmap(QString::fromLatin1(DefaultSlider1Image)),
            QPixmap(QString::fromLatin1(Slider1HighlightImage)) },
        { QPixmap(QString::fromLatin1(DefaultSlider2Image)),
            QPixmap(QString::fromLatin1(Slider2HighlightImage)) },
    };
    trackBarSource->SetImageSliderMain(images[0][0]);
    trackBarSource->SetImageSliderMain_Blink1(images[0][1]);
    trackBarSource->SetImageSlider1(images[1][0]);
    trackBarSource->SetImageSlider1_Blink1(images[1][1]);
    trackBarSource->SetImageSlider2(images[2][0]);
    trackBarSource->SetImageSlider2_Blink1(images[2][1]);
}
