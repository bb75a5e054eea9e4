/*
 * Builds the joiner page's controls at fixed places for its smallest size, 448 by 456 pixels, and
 * moves them as the page grows. CreateControls records each direct child's rectangle when it is
 * created, plus btnPreview, which sits inside the options group. resizeEvent recomputes every
 * recorded control from those stored rectangles, never from its current geometry, so repeated
 * resizes do not add up. The list takes all the extra width and height. The side buttons and
 * btnPreview move right by the extra width, and the two groups move down and widen with the page.
 */
#include "base/ui/widget_text.h"
#include "controls/object_name.h"
#include "jobs/ui/output_group.h"
#include "joiner/join_task.h"
#include "joiner/ui/join_file_list.h"
#include "joiner/ui/joinner_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>

namespace {

// A timing list starting at value.
QComboBox* TimingList(
    QWidget* parent, const char* name, std::initializer_list<const char*> items, double value)
{
    auto* list = Named(new QComboBox(parent), name);
    for (const char* item : items)
        list->addItem(QString::fromLatin1(item));
    // On a non-editable list this selects only an item whose text matches exactly; QString::number
    // writes 1.0 as "1", matching the items as written.
    list->setCurrentText(QString::number(value));
    return list;
}

QLabel* Label(const QString& text, QWidget* parent, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

} // namespace

void TJoinnerFrame::CreateControls()
{
    // The fixed geometries below all fit this size; resizeEvent measures growth from it.
    setMinimumSize(448, 456);
    btnAddFile = Named(new QToolButton(this), "btnAddFile");
    btnAddFile->setGeometry(4, 2, 120, 30);
    btnAddFile->setText(QTr("添加音乐文件"));
    btnAddFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    btnAddFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnAddFile->setAutoRaise(true);
    lvSourceFile = Named(new TJoinFileList(this), "lvSourceFile");
    // The right edge at x 408 leaves a 6-pixel gutter before the side buttons at x 414.
    lvSourceFile->setGeometry(4, 36, 404, 202);
    CreateListButtons();
    CreateOptionsGroup();
    gboxOut = new TOutputGroup({ QTr("输出到第一个文件所在的目录"), Tr("请选择合并文件的存放目录。"),
                                   QTr("开始合并"), false, false, "Joiner" },
        this);
    gboxOut->setGeometry(4, 352, 440, 84);
    // Recorded only after every control exists; only direct children are taken, so the labels
    // inside gboxOptions stay where the group puts them and move with it.
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        m_smallestPlaces.emplace_back(control, control->geometry());
    // btnPreview is a child of gboxOptions and so is not found above; it is added so that it moves
    // right inside the widening group.
    m_smallestPlaces.emplace_back(btnPreview, btnPreview->geometry());
}

void TJoinnerFrame::CreateListButtons()
{
    const auto sideButton = [this](const char* name, QStyle::StandardPixmap icon, const char* hint, int row) {
        auto* button = Named(new QToolButton(this), name);
        // Rows are 34 pixels apart from the list's top: row 0 is at y 36 and row 5 at y 206, so
        // its bottom at 236 is still beside the list, whose bottom is at 238.
        button->setGeometry(414, 36 + row * 34, 30, 30);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(QTr(hint));
        button->setAutoRaise(true);
        return button;
    };
    btnPlaySelect = sideButton("btnPlaySelect", QStyle::SP_MediaPlay, N_("播放选中的文件"), 0);
    stopPlaySelect = sideButton("stopPlaySelect", QStyle::SP_MediaStop, N_("停止播放"), 1);
    btnUp = sideButton("btnUp", QStyle::SP_ArrowUp, N_("上移"), 2);
    btnDown = sideButton("btnDown", QStyle::SP_ArrowDown, N_("下移"), 3);
    ToolButton5 = sideButton("ToolButton5", QStyle::SP_DialogCancelButton, N_("移除选中的文件"), 4);
    ToolButton6 = sideButton("ToolButton6", QStyle::SP_TrashIcon, N_("清空文件列表"), 5);
}

void TJoinnerFrame::CreateOptionsGroup()
{
    gboxOptions = Named(new QGroupBox(QTr("合并选项"), this), "gboxOptions");
    gboxOptions->setGeometry(4, 242, 440, 106);
    Label(QTr("前后衔接时："), gboxOptions, QRect(10, 22, 74, 24));
    Label(QTr("淡入淡出"), gboxOptions, QRect(84, 22, 50, 24));
    cbFade = TimingList(gboxOptions, "cbFade", { "0", "0.5", "1", "2", "3", "4", "5" }, DefaultJoinFade);
    cbFade->setGeometry(134, 22, 56, 24);
    Label(QTr("秒"), gboxOptions, QRect(194, 22, 14, 24));
    Label(QTr("间隔"), gboxOptions, QRect(222, 22, 26, 24));
    cbSilence = TimingList(gboxOptions, "cbSilence",
        { "-5", "-4", "-3", "-2", "-1", "-0.5", "0", "0.5", "1", "2", "3", "4", "5" }, DefaultJoinGap);
    cbSilence->setGeometry(250, 22, 60, 24);
    Label(QTr("秒"), gboxOptions, QRect(314, 22, 14, 24));
    lbOverlapNote
        = Named(Label(QTr("小于０时，前后重叠"), gboxOptions, QRect(250, 50, 120, 20)), "lbOverlapNote");
    // Disabled so that it is drawn as a muted note.
    lbOverlapNote->setEnabled(false);
    btnPreview = Named(new QPushButton(QTr("试听"), gboxOptions), "btnPreview");
    btnPreview->setGeometry(350, 20, 80, 28);
    btnPreview->setToolTip(QTr("按上面的淡入淡出和间隔试听合并的效果"));
    // Empty until the mix preview writes its position.
    lbPreviewTime = Named(Label({}, gboxOptions, QRect(10, 50, 230, 20)), "lbPreviewTime");
    checkLoudness
        = Named(new QCheckBox(QTr("合并时把各文件调到相同响度（-14 LUFS）"), gboxOptions), "checkLoudness");
    checkLoudness->setGeometry(10, 76, 420, 22);
    checkLoudness->setToolTip(QTr("歌曲之间响度常差 10 分贝以上；防止削波的限幅器随之启用。试听不调整"));
}

// The list takes what the page has beyond its smallest size; the buttons
// beside it and the groups below it follow its edges.
void TJoinnerFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // For example, at 548 by 556 wider and taller are both 100: the list grows from 404 by 202 to
    // 504 by 302, and the options group moves from y 242 to 342 and widens from 440 to 540. The
    // side buttons move from x 414 to 514, and btnPreview from 350 to 450 inside the group.
    const int wider = width() - minimumWidth();
    const int taller = height() - minimumHeight();
    const std::initializer_list<QWidget*> rightAligned
        = { btnPlaySelect, stopPlaySelect, btnUp, btnDown, ToolButton5, ToolButton6, btnPreview };
    // Every recorded control is placed, even one that keeps its smallest place, such as
    // btnAddFile.
    for (const auto& [control, smallest] : m_smallestPlaces) {
        QRect place = smallest;
        if (control == lvSourceFile) {
            place.setSize(smallest.size() + QSize(wider, taller));
        } else if (control == gboxOptions || control == gboxOut) {
            place.translate(0, taller);
            place.setWidth(smallest.width() + wider);
        } else if (std::find(rightAligned.begin(), rightAligned.end(), control) != rightAligned.end()) {
            place.translate(wider, 0);
        }
        control->setGeometry(place);
    }
}
