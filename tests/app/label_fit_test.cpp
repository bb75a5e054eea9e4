// Every window at its smallest size, in each language: no text wider than the
// control that shows it, no control on top of a sibling or out of its parent.

#include "app/main_form.h"
#include "app/widget_post.h"
#include "base/data_folder.h"
#include "base/time_text.h"
#include "base/ui/widget_text.h"
#include "controls/button_width.h"
#include "cutter/ui/segment_loudness.h"
#include "effects/ui/equalizer_form.h"
#include "jobs/ui/bitrate_box.h"
#include "jobs/ui/cutter_progress_form.h"
#include "recorder/record_messages.h"
#include "recorder/ui/recorder_form.h"
#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/language_scope.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zvtest;

namespace {

// Recording sources without a sound server, with a long and a mix name.
class ListedSources : public TRecordInput {
public:
    bool Init() override { return true; }
    TInputInfoArray GetInputs() override
    {
        // The first name is the long one the layout must fit; IsMixInput answers true only for 2,
        // so Prepare finds a mix source.
        return { { "Built-in Audio Analog Stereo", 1, true }, { "Monitor of Built-in Audio", 2, true } };
    }
    // Selecting and volume do nothing, and the capture volume is fixed at 1.
    void SelectInput(int, float) override { }
    void SetVolume(int, float) override { }
    bool IsMixInput(int Index) override { return Index == 2; }
    float CaptureVolume() const override { return 1.0f; }
};

std::string Describe(const QWidget* widget, const QString& text)
{
    // Class, object name and quoted text, as in QLabel lbTime "5:20"; an empty text leaves two
    // quotes, as the placement faults use it.
    return widget->metaObject()->className() + std::string(" ") + widget->objectName().toStdString() + " \""
        + text.toStdString() + "\"";
}

// Qt's own parts of a compound control are named "qt_…"; they are placed by it.
bool OwnPart(const QWidget* widget)
{
    return widget->objectName().startsWith(QLatin1String("qt_"));
}

// A check box laid over a group box's caption stands for the caption.
bool CaptionSwitch(const QWidget* widget, const QWidget* sibling)
{
    return qobject_cast<const QCheckBox*>(widget) && qobject_cast<const QGroupBox*>(sibling)
        && widget->geometry().topLeft() == sibling->geometry().topLeft();
}

// The width the label's text needs on one line per line break.
int TextWidth(const QLabel* label)
{
    // Rich text is laid out in a QTextDocument with the label's font and no margin. Its fractional
    // idealWidth is rounded up by adding 0.99: 120.2 gives 121, 120.0 stays 120.
    if (label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        return static_cast<int>(document.idealWidth() + 0.99);
    }
    // Plain text counts its widest line: lines of 80 and 95 px need 95.
    int width = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        width = std::max(width, label->fontMetrics().horizontalAdvance(line));
    return width;
}

int ComboTextRoom(const QComboBox* combo)
{
    // The style's edit field rect leaves out the frame and the arrow; editable is copied since it
    // changes that rect.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
        .width();
}

// Every text of window wider than its control, every control on a sibling or
// out of its parent's area.
std::vector<std::string> LayoutFaults(const QWidget& window)
{
    std::vector<std::string> faults;
    // An empty text is never a fault; measure names the dimension in the message, "high" for
    // wrapped labels.
    auto tooWide = [&faults](const QWidget* widget, const QString& text, int needed, int room,
                       const char* measure = "wide") {
        if (!text.isEmpty() && needed > room)
            faults.push_back(Describe(widget, text) + " needs " + std::to_string(needed) + " px " + measure
                + ", has " + std::to_string(room));
    };
    // findChildren is recursive, so controls inside groups and pages are checked too.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // Hidden controls and separate windows are not part of this window's layout.
        if (!widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            // The room is the contents rect with the label's margin taken off each side.
            const QRect room = label->contentsRect().marginsRemoved(
                QMargins(label->margin(), label->margin(), label->margin(), label->margin()));
            // A wrapped label cannot be too wide, only too short: the height its text needs at its
            // width is compared with its height.
            if (label->wordWrap())
                tooWide(label, label->text(), label->heightForWidth(label->width()), label->height(), "high");
            else if (label->pixmap().isNull())
                tooWide(label, label->text(), TextWidth(label), room.width());
        } else if (const auto* push = qobject_cast<const QPushButton*>(widget)) {
            // Without the least width some styles give any button with a text.
            tooWide(push, push->text(), FittingWidth(*push, 0), push->width());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            // Other buttons, check boxes among them, are measured by their size hint.
            tooWide(button, button->text(), button->sizeHint().width(), button->width());
        } else if (const auto* box = qobject_cast<const QGroupBox*>(widget)) {
            tooWide(box, box->title(), box->minimumSizeHint().width(), box->width());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            const int room = ComboTextRoom(combo);
            const auto* bitrates = qobject_cast<const TBitrateBox*>(combo);
            for (int i = 0; i < combo->count(); ++i) {
                // A TBitrateBox shows ClosedText when closed, so that is measured instead of the
                // item text; each item is checked against the same room.
                const QString shown = bitrates ? bitrates->ClosedText(i) : combo->itemText(i);
                tooWide(combo, shown, combo->fontMetrics().horizontalAdvance(shown), room);
            }
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            // Each tab's text plus the style's horizontal tab spacing must fit its tab rect.
            for (int i = 0; i < tabs->count(); ++i)
                tooWide(tabs, tabs->tabText(i),
                    tabs->fontMetrics().horizontalAdvance(tabs->tabText(i))
                        + tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs),
                    tabs->tabRect(i).width());
        }
        // Qt's own parts and parentless widgets are left out of the placement checks below.
        if (OwnPart(widget) || widget->parentWidget() == nullptr)
            continue;
        const QWidget* parent = widget->parentWidget();
        // geometry() is in the parent's coordinates, so it is compared with the parent's own rect.
        if (!parent->rect().contains(widget->geometry()))
            faults.push_back(Describe(widget, {}) + " reaches out of " + Describe(parent, {}));
        for (const QObject* object : parent->children()) {
            // Non-widget children cast to null and are passed over.
            const auto* sibling = qobject_cast<const QWidget*>(object);
            // Each pair once: the sibling made later.
            if (sibling == widget)
                break;
            if (sibling && !sibling->isWindow() && !OwnPart(sibling) && sibling->isVisibleTo(&window)
                && sibling->geometry().intersects(widget->geometry()) && !CaptionSwitch(widget, sibling))
                faults.push_back(Describe(widget, {}) + " overlaps " + Describe(sibling, {}));
        }
    }
    return faults;
}

// Shows window at its smallest size and gives its faults.
std::vector<std::string> SmallestFaults(QWidget& window)
{
    // Shown first, so style and layouts apply, then resized to the larger of the minimum size and
    // the minimum size hint; events are processed after each step so the layouts settle before
    // measuring.
    window.show();
    QApplication::processEvents();
    window.resize(window.minimumSize().expandedTo(window.minimumSizeHint()));
    QApplication::processEvents();
    return LayoutFaults(window);
}

std::string Joined(const std::set<std::string>& faults)
{
    // One indented line per fault; an empty set gives an empty text, which the second test
    // compares against.
    std::string text;
    for (const std::string& fault : faults)
        text += "\n  " + fault;
    return text;
}

class LabelFitTest : public ::testing::TestWithParam<TLanguage> {
protected:
    // Members are made in order: fake dialogs, a temporary folder, XDG_DATA_HOME pointing into it,
    // then the language under test.
    ScopedFakeDialogs dialogs;
    TempDir data;
    ScopedEnv dataHome { "XDG_DATA_HOME", data.path().string() };
    LanguageScope language { GetParam() };
};

TEST_P(LabelFitTest, EveryWindowFitsItsTextsAtItsSmallestSize)
{
    // Declared before the windows, so it outlives the equalizer built from it; when destroyed it
    // writes the file into the temporary folder.
    TPreferenceDataModule preferences(data.file("qxzelvora.ini"));
    // Each window as the program builds it; the main window once per page.
    // later: texts the program shows in a control after the window opens,
    // by the control's name.
    struct Window {
        std::string name;
        std::function<std::unique_ptr<QWidget>()> make;
        std::vector<std::pair<QString, QString>> later;
    };
    std::vector<Window> windows {
        { "progress", [] { return std::make_unique<TCutterProgressForm>(); },
            { { "lbText", QTr("正在合并，请稍等……") }, { "lbPercent", QStringLiteral("100%") } } },
        { "equalizer",
            [&preferences] { return std::make_unique<TEqualizerForm>(preferences, DataFolder() + "eq"); },
            {} },
        { "recorder",
            [] {
                auto form = std::make_unique<TRecorderForm>(
                    WidgetPost(), nullptr, std::make_unique<ListedSources>());
                // The expectation sits inside the factory so a failed Prepare is reported while
                // the form is still measured.
                EXPECT_TRUE(form->Prepare());
                return form;
            },
            { { "lbLatency", QTr("延迟 自动") }, { "lbLatency", QTr("校准中…") },
                { "lbLatency", QString::fromStdString(LatencyText(1.234)) }, { "btnRecord", QTr("停止") },
                { "btnPlay", QTr("停止") } } },
    };
    TCutterProgressForm progress;
    // 5999 seconds, 99 minutes 59 seconds, for both position and length, as a wide case.
    const QString preview = QTr("正在试听 %s / %s", SecondsToTimeText(5999), SecondsToTimeText(5999));
    // One list per main-window page, by page index; pages 2 and 3 have no later texts.
    const std::vector<std::vector<std::pair<QString, QString>>> pageTexts {
        { { "btnSegPlay", QTr("停止") }, { "btnEffectPlay", QTr("停止") },
            { "lbLoudness", QTr("正在测量响度……") },
            { "lbLoudness", LoudnessText({ -88.8, -88.8 }, { -88.8, -88.8 }) } },
        { { "lbPreviewTime", preview }, { "btnPreview", QTr("停止") } }, {}, {}
    };
    for (int page = 0; page < 4; ++page)
        windows.push_back({ "main window, page " + std::to_string(page),
            [&progress, page] {
                // Every page's window shares the one progress form, made before the list so it
                // outlives them.
                auto form = std::make_unique<TMainForm>(progress);
                Child<QTabWidget>(form.get(), QStringLiteral("JvPageControl1"))->setCurrentIndex(page);
                return form;
            },
            pageTexts[static_cast<std::size_t>(page)] });
    for (const Window& w : windows) {
        // A fresh window per entry, destroyed at the end of the pass.
        const std::unique_ptr<QWidget> window = w.make();
        // A fault a later text leaves is told once.
        std::set<std::string> faults;
        for (const std::string& fault : SmallestFaults(*window))
            faults.insert(fault);
        // Set texts stay in place, and a label is not resized when its text changes, so each check
        // sees the size it was built with.
        for (const auto& [name, text] : w.later) {
            QWidget* control = Child<QWidget>(window.get(), name);
            if (auto* label = qobject_cast<QLabel*>(control))
                label->setText(text);
            else if (auto* button = qobject_cast<QAbstractButton*>(control))
                button->setText(text);
            for (const std::string& fault : LayoutFaults(*window))
                faults.insert(fault);
        }
        // The message carries the window's name and the size it was measured at.
        EXPECT_TRUE(faults.empty()) << w.name << " at " << window->width() << "x" << window->height() << ":"
                                    << Joined(faults);
    }
}

// The cutter and joiner pages at larger windows: still no faults, and the
// list, the waveform and the name boxes take the room.
TEST_P(LabelFitTest, ThePagesGrowWithTheWindow)
{
    TCutterProgressForm progress;
    const std::pair<int, std::vector<const char*>> pages[] = {
        { 0, { "waveSource", "edtSourceFile", "edtOutFileName", "edtOutDir" } },
        { 1, { "lvSourceFile", "edtOutFileName", "edtOutDir" } },
    };
    for (const auto& [page, growing] : pages) {
        TMainForm window(progress);
        Child<QTabWidget>(&window, QStringLiteral("JvPageControl1"))->setCurrentIndex(page);
        window.show();
        const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
        QWidget* tab = Child<QTabWidget>(&window, QStringLiteral("JvPageControl1"))->currentWidget();
        std::map<std::string, int> smallestWidths;
        // The smallest size comes first, so its widths are recorded before the larger sizes are
        // compared with them.
        for (const QSize size : { smallest, QSize(1000, 700), QSize(1300, 800) }) {
            SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(size.width()) + "x"
                + std::to_string(size.height()));
            window.resize(size);
            QApplication::processEvents();
            const std::vector<std::string> faults = LayoutFaults(window);
            EXPECT_EQ(Joined({ faults.begin(), faults.end() }), "");
            // The page's first direct child widget is taken as its frame.
            const QWidget* frame = tab->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            EXPECT_EQ(frame->size(), tab->size()) << "the page fills its tab";
            // Each growing control must gain at least two thirds of the extra width: a window 200
            // px wider than its smallest needs 133 px more.
            const int wider = size.width() - smallest.width();
            for (const char* name : growing) {
                const int width = Child<QWidget>(tab, name)->width();
                if (size == smallest)
                    smallestWidths[name] = width;
                else
                    EXPECT_GE(width, smallestWidths[name] + wider * 2 / 3) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, LabelFitTest, ::testing::Values(TLanguage::Chinese, TLanguage::English),
    [](const ::testing::TestParamInfo<TLanguage>& info) {
        // Names the instances Chinese and English.
        return std::string(info.param == TLanguage::Chinese ? "Chinese" : "English");
    });

} // namespace
