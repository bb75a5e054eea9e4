/*
 * Checks that InstallQtTranslations makes Qt's standard message-box buttons read in the chosen
 * language, for Chinese and then English. The returned translator is held in a unique_ptr for one
 * loop pass, so each case's translator is destroyed, and with it removed from the application,
 * before the next case installs its own. Only the Chinese case requires a translator to be
 * returned.
 */
#include "app/qt_translations.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The standard buttons Qt draws read in the program's language.
TEST(QtTranslations, StandardButtonsReadInTheProgramsLanguage)
{
    struct Case {
        TLanguage language;
        QString ok, yes, no, cancel;
    };
    for (const Case& c : { Case { TLanguage::Chinese, QStringLiteral("确定"), QStringLiteral("是"),
                               QStringLiteral("否"), QStringLiteral("取消") },
             Case { TLanguage::English, QStringLiteral("OK"), QStringLiteral("&Yes"), QStringLiteral("&No"),
                 QStringLiteral("Cancel") } }) {
        const std::unique_ptr<QTranslator> translator(InstallQtTranslations(*qApp, c.language));
        if (c.language == TLanguage::Chinese)
            ASSERT_NE(translator, nullptr) << "qtbase_zh_CN is not installed (qt6-translations-l10n)";
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), c.ok);
        // Yes and No are compared by prefix, so any text after the expected start still passes.
        EXPECT_TRUE(box.button(QMessageBox::Yes)->text().startsWith(c.yes));
        EXPECT_TRUE(box.button(QMessageBox::No)->text().startsWith(c.no));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), c.cancel);
    }
}

} // namespace
