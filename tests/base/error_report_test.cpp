/*
 * Checks ShowErrorReport and ReportErrors through fake dialogs that record each box instead of
 * showing it. ShowErrorReport shows one error box captioned Zelvora and adds a dot only when the
 * last byte sorts after '.'. ReportErrors catches an exception thrown by a handler, reports it and
 * counts the event as handled.
 */
#include "base/app_error.h"
#include "base/error_report.h"
#include "support/fake_dialogs.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(ErrorReport, ShowsAnErrorBoxAndEndsTheTextWithADotAfterHigherCharacters)
{
    // '-' sorts just below '.' and gets no dot, '/' sorts just above and gets one, and the last
    // UTF-8 byte of 。 is high, so it gets a dot too.
    const std::pair<std::string, std::string> cases[] = {
        { "文件打开失败(2)", "文件打开失败(2)" }, // ")" sorts before "."
        { "无法写入", "无法写入." },
        { "disk full", "disk full." },
        { "done.", "done." },
        { "a-", "a-" },
        { "a/", "a/." },
        { "处理完毕。", "处理完毕。." },
        { "", "" },
    };
    for (const auto& [text, shown] : cases) {
        // A fresh fake for each case means each one must record exactly one box.
        zvtest::ScopedFakeDialogs dialogs;
        ShowErrorReport(text);
        ASSERT_EQ(dialogs->boxes.size(), 1u);
        EXPECT_EQ(dialogs->boxes[0].kind, zvtest::BoxKind::Show);
        EXPECT_EQ(dialogs->boxes[0].caption, "Zelvora");
        EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
        EXPECT_EQ(dialogs->boxes[0].text, shown) << text;
    }
}

TEST(ErrorReport, AnErrorEscapingAnEventHandlerIsReportedAndTheEventCountsAsHandled)
{
    zvtest::ScopedFakeDialogs dialogs;
    EXPECT_TRUE(ReportErrors([]() -> bool { throw AppError("文件打开失败，请检查文件格式(41)"); }));
    EXPECT_TRUE(ReportErrors([]() -> bool { throw std::runtime_error("disk full"); }));
    ASSERT_EQ(dialogs->boxes.size(), 2u);
    EXPECT_EQ(dialogs->boxes[0].caption, "Zelvora");
    EXPECT_EQ(dialogs->boxes[0].icon, DialogIcon::Error);
    EXPECT_EQ(dialogs->boxes[0].text, "文件打开失败，请检查文件格式(41)");
    EXPECT_EQ(dialogs->boxes[1].text, "disk full.");

    // A handler that returns normally has its result passed through and shows no box.
    EXPECT_FALSE(ReportErrors([] { return false; }));
    EXPECT_EQ(dialogs->boxes.size(), 2u);
}

} // namespace
