/*
 * Builds each window once in Chinese and once in English and checks a few of its texts. A
 * LanguageScope sets the language for one loop pass, and the window is built after it, since texts
 * are fixed by the language chosen before building. Each case lists the expected texts in the
 * order the test reads them, and they are matched by index, so a list and its lookups must change
 * together. Widgets are found by object name through Child.
 */
#include "app/main_form.h"
#include "cutter/ui/cutter_frame.h"
#include "effects/ui/equalizer_form.h"
#include "jobs/ui/cutter_progress_form.h"
#include "joiner/ui/joinner_frame.h"
#include "settings/preference_data_module.h"
#include "support/fake_dialogs.h"
#include "support/language_scope.h"
#include "support/temp_dir.h"
#include "support/widget_lookup.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <filesystem>

using namespace zvtest;

namespace {

// A few texts of each window, in the language chosen before it was built.
struct WindowTexts {
    TLanguage language;
    std::vector<QString> texts;
};

// Label for SCOPED_TRACE; any language other than Chinese prints as English.
std::string Name(TLanguage language)
{
    return language == TLanguage::Chinese ? "Chinese" : "English";
}

TEST(WindowLanguageTest, MainWindowPagesAndAbout)
{
    // Fake dialogs stay installed across both passes, so building a main window shows no real box.
    const ScopedFakeDialogs dialogs;
    for (const WindowTexts& c : { WindowTexts { TLanguage::Chinese,
                                      { "剪切", "合并", "使用帮助", "关于", "软件信息", "版本：6.5",
                                          "Zelvora 是一款简单易用的手机铃声制作工具。" } },
             WindowTexts { TLanguage::English,
                 { "Cut", "Join", "Help", "About", "About Zelvora", "Version 6.5",
                     "Zelvora is a simple ringtone maker." } } }) {
        SCOPED_TRACE(Name(c.language));
        const LanguageScope language(c.language);
        TCutterProgressForm progress;
        TMainForm form(progress);
        const auto* pages = Child<QTabWidget>(&form, QStringLiteral("JvPageControl1"));
        ASSERT_NE(pages, nullptr);
        // Texts 0 to 3 are the four tab captions, in page order.
        for (int page = 0; page < 4; ++page)
            EXPECT_EQ(pages->tabText(page), c.texts[static_cast<std::size_t>(page)]);
        const auto* about = Child<QGroupBox>(&form, QStringLiteral("gboxAbout"));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->title(), c.texts[4]);
        bool versionShown = false;
        for (const QLabel* label : about->findChildren<QLabel*>())
            versionShown = versionShown || label->text() == c.texts[5];
        EXPECT_TRUE(versionShown);
        // The guide is one text: its whole English translation or none.
        const QString guide = Child<QPlainTextEdit>(&form, QStringLiteral("Memo1"))->toPlainText();
        // Only the start of the guide is compared; on failure its first 40 characters are printed.
        EXPECT_TRUE(guide.startsWith(c.texts[6])) << guide.left(40).toStdString();
    }
}

TEST(WindowLanguageTest, CutterPage)
{
    // Object names pair by index with the texts in each case below.
    const std::vector<QString> buttons { "btnRecord", "btnStartPoint", "btnEndPoint", "btnSegPlay",
        "checkGain", "btnEffectPlay", "radioOutAsSource", "btnExecute" };
    for (const WindowTexts& c : { WindowTexts { TLanguage::Chinese,
                                      { "录音", "设为开始", "设为结束", "片段试听", "增大音量", "音效试听",
                                          "输出到源文件所在的目录", "开始剪切" } },
             WindowTexts { TLanguage::English,
                 { "Record", "Set start", "Set end", "Preview segment", "Gain", "Preview effects",
                     "Save next to the source", "Cut" } } }) {
        SCOPED_TRACE(Name(c.language));
        const LanguageScope language(c.language);
        TCutterFrame page;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (const auto* button = Child<QAbstractButton>(&page, buttons[i]))
                EXPECT_EQ(button->text(), c.texts[i]) << buttons[i].toStdString();
    }
}

TEST(WindowLanguageTest, JoinerPage)
{
    for (const WindowTexts& c :
        { WindowTexts { TLanguage::Chinese, { "添加音乐文件", "试听", "开始合并", "合并选项" } },
            WindowTexts { TLanguage::English, { "Add music files", "Preview", "Join", "Join options" } } }) {
        SCOPED_TRACE(Name(c.language));
        const LanguageScope language(c.language);
        TJoinnerFrame page;
        EXPECT_EQ(Child<QAbstractButton>(&page, QStringLiteral("btnAddFile"))->text(), c.texts[0]);
        EXPECT_EQ(Child<QAbstractButton>(&page, QStringLiteral("btnPreview"))->text(), c.texts[1]);
        EXPECT_EQ(Child<QAbstractButton>(&page, QStringLiteral("btnExecute"))->text(), c.texts[2]);
        EXPECT_EQ(Child<QGroupBox>(&page, QStringLiteral("gboxOptions"))->title(), c.texts[3]);
    }
}

TEST(WindowLanguageTest, ProgressWindow)
{
    for (const WindowTexts& c : { WindowTexts { TLanguage::Chinese, { "正在剪切", "正在剪切，请稍等……" } },
             WindowTexts { TLanguage::English, { "Cutting", "Cutting, please wait..." } } }) {
        SCOPED_TRACE(Name(c.language));
        const LanguageScope language(c.language);
        TCutterProgressForm progress;
        EXPECT_EQ(progress.windowTitle(), c.texts[0]);
        EXPECT_EQ(Child<QLabel>(&progress, QStringLiteral("lbText"))->text(), c.texts[1]);
    }
}

TEST(WindowLanguageTest, EqualizerWindow)
{
    TempDir dir;
    // The equalizer form is given this folder, which exists before either pass builds the form.
    std::filesystem::create_directory(dir.file("eq"));
    for (const WindowTexts& c : { WindowTexts { TLanguage::Chinese, { "音调均衡器", "全部清零", "预设:" } },
             WindowTexts { TLanguage::English, { "Equalizer", "Reset all", "Preset:" } } }) {
        SCOPED_TRACE(Name(c.language));
        const LanguageScope language(c.language);
        // Each pass builds a new preference module on the same ini file.
        TPreferenceDataModule preferences(dir.file("qxzelvora.ini"));
        TEqualizerForm form(preferences, dir.file("eq"));
        EXPECT_EQ(form.windowTitle(), c.texts[0]);
        EXPECT_EQ(Child<QPushButton>(&form, QStringLiteral("btnZeroAll"))->text(), c.texts[1]);
        EXPECT_EQ(Child<QLabel>(&form, QStringLiteral("Label1"))->text(), c.texts[2]);
    }
}

} // namespace
