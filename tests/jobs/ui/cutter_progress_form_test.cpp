/*
 * Checks the progress window of a cut. The percent label and the bar show the value clamped to
 * 0..100, and SetTexts sets the title and the message. The window stays on top without a close
 * button, centres on a given widget, and turns Esc into a cancel request instead of closing;
 * showing it again clears that request.
 */
#include "jobs/ui/cutter_progress_form.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

TEST(CutterProgressFormTest, ShowsClampedPercentAndTexts)
{
    TCutterProgressForm form;
    auto* percent = form.findChild<QLabel*>("lbPercent");
    auto* bar = form.findChild<QProgressBar*>("ProgressBar1");
    ASSERT_TRUE(percent && bar);

    // -5 clamps to 0 and 150 to 100; the label shows the clamped number followed by "%".
    for (const auto& [given, shown] : { std::pair { 42, 42 }, { -5, 0 }, { 150, 100 } }) {
        form.SetProgress(given);
        EXPECT_EQ(form.GetProgress(), shown);
        EXPECT_EQ(percent->text(), QString::number(shown) + "%");
        EXPECT_EQ(bar->value(), shown);
    }

    form.SetTexts("正在合并", "正在合并，请稍等……");
    EXPECT_EQ(form.windowTitle(), QString("正在合并"));
    EXPECT_EQ(form.findChild<QLabel*>("lbText")->text(), QString("正在合并，请稍等……"));
}

TEST(CutterProgressFormTest, StaysOnTopWithoutCloseButtonAndCannotBeDismissed)
{
    QWidget main;
    main.setGeometry(100, 100, 800, 600);
    TCutterProgressForm form;
    EXPECT_EQ(form.size(), QSize(339, 153));
    EXPECT_EQ(form.windowTitle(), QString("正在剪切"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowSystemMenuHint);

    form.ShowCentredOn(&main);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    // Within one pixel of the main widget's centre, allowing for integer halving.
    EXPECT_LE((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength(), 1);

    EXPECT_FALSE(form.CancelRequested());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Neither Esc nor close hides the form; Esc only sets the cancel request.
    QCoreApplication::sendEvent(&form, &escape);
    form.close();
    EXPECT_TRUE(form.isVisible()) << "it stays until the job has wound down";
    EXPECT_TRUE(form.CancelRequested()) << "Esc asks the job to stop";
    form.hide();
    // Showing it again clears the request.
    form.ShowCentredOn(&main);
    EXPECT_FALSE(form.CancelRequested()) << "the next job starts afresh";
    form.hide();
}
