/*
 * Tests the widget dialogs against real Qt message boxes and file dialogs. Each call under test is
 * modal and does not return until its box closes. So each test first arms a zero-delay timer,
 * which fires inside the modal event loop. The timer finds the box through
 * QApplication::activeModalWidget, records what it shows and presses a button or accepts, letting
 * the call return. The last test checks QtFileFilter alone.
 */
#include "app/widget_dialogs.h"

#include "support/temp_dir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What a box showed, filled in from inside the timer callback while the box is still open.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool defaultIsYes = false;
};

// Closes the next modal box once it runs, pressing the given button, and
// tells what it showed.
SeenBox answerNextBox(QMessageBox::StandardButton press, const std::function<void()>& open)
{
    SeenBox seen;
    // The callback captures seen by reference; it runs before open() returns, while seen is still
    // alive.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen = { box->windowTitle(), box->text(), box->icon(),
            box->defaultButton() && box->defaultButton() == box->button(QMessageBox::Yes) };
        // The pressed button must exist on the box, or button() returns null.
        box->button(press)->click();
    });
    open();
    return seen;
}

TEST(TWidgetDialogs, BoxesShowTheirCaptionTextAndIcon)
{
    TWidgetDialogs dialogs;
    SeenBox seen = answerNextBox(QMessageBox::Ok, [&] { dialogs.message("文件已保存"); });
    EXPECT_EQ(seen.title, "Zelvora");
    EXPECT_EQ(seen.text, "文件已保存");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);

    seen = answerNextBox(QMessageBox::Ok, [&] { dialogs.show("伴奏", "打开失败", DialogIcon::Warning); });
    EXPECT_EQ(seen.title, "伴奏");
    EXPECT_EQ(seen.icon, QMessageBox::Warning);

    // Carriage returns break lines, as the program's texts expect.
    seen = answerNextBox(QMessageBox::Ok, [&] { dialogs.message("第一行\r第二行\r\n第三行"); });
    EXPECT_EQ(seen.text, "第一行\n第二行\n第三行");
}

// With no active window (no window manager tells one), a box still opens
// centred on the program's window rather than mid-screen.
TEST(TWidgetDialogs, ABoxOpensCentredOnTheProgramsWindow)
{
    QWidget window;
    window.setGeometry(60, 40, 500, 400);
    window.show();
    // Clears the active window so the box must find its parent some other way than activation.
    QApplication::setActiveWindow(nullptr);
    TWidgetDialogs dialogs;
    QWidget* parent = nullptr;
    QPoint centre;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        centre = box->frameGeometry().center();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.message("目标文件已经存在");
    EXPECT_EQ(parent, &window);
    // The box's centre must lie within 40 pixels, in Manhattan distance, of the window's frame
    // centre, which leaves room for decorations.
    EXPECT_LE((centre - window.frameGeometry().center()).manhattanLength(), 40);
}

TEST(TWidgetDialogs, QuestionsReturnTheAnswerAndKeepTheDefaultButton)
{
    TWidgetDialogs dialogs;
    for (const bool defaultYes : { true, false }) {
        for (const auto press : { QMessageBox::Yes, QMessageBox::No }) {
            // answer starts as the opposite of the expected reply, so a call that never assigns it
            // fails the check.
            bool answer = !(press == QMessageBox::Yes);
            const SeenBox seen = answerNextBox(
                press, [&] { answer = dialogs.question("剪切", "打开文件夹？", defaultYes); });
            EXPECT_EQ(answer, press == QMessageBox::Yes);
            EXPECT_EQ(seen.icon, QMessageBox::Question);
            EXPECT_EQ(seen.defaultIsYes, defaultYes);
        }
    }
}

TEST(TWidgetDialogs, QuestionsWithCancelReturnTheButtonPressedAndEscapeCancels)
{
    TWidgetDialogs dialogs;
    // Each standard button pressed maps to the reply the call must return.
    const std::pair<QMessageBox::StandardButton, DialogReply> presses[] = {
        { QMessageBox::Yes, DialogReply::Yes },
        { QMessageBox::No, DialogReply::No },
        { QMessageBox::Cancel, DialogReply::Cancel },
    };
    for (const auto& [press, reply] : presses) {
        DialogReply answer = DialogReply::Cancel;
        const SeenBox seen = answerNextBox(press,
            [&] { answer = dialogs.questionOrCancel("铃声太长", "要只保留前 40 秒吗？", DialogReply::Yes); });
        EXPECT_EQ(answer, reply);
        EXPECT_EQ(seen.title, "铃声太长");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        // Passing DialogReply::Yes as the default makes Yes the box's default button.
        EXPECT_TRUE(seen.defaultIsYes);
    }

    // Escape must give Cancel even though the default button in this call is No.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    EXPECT_EQ(
        dialogs.questionOrCancel("铃声太长", "要只保留前 40 秒吗？", DialogReply::No), DialogReply::Cancel);
}

TEST(TWidgetDialogs, OpenFilesGivesEveryPickedFileInTheOrderPicked)
{
    const zvtest::TempDir dir;
    for (const char* name : { "甲.wav", "b.wav" })
        std::ofstream(dir.file(name)) << "audio";
    TWidgetDialogs dialogs;
    // Typing several quoted names into the dialog's name field selects them all in one accept. An
    // empty string rejects the dialog instead.
    const auto pick = [&](const QString& typed) {
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "添加要合并的文件");
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
            if (typed.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->setDirectory(QString::fromStdString(dir.path().string()));
            dialog->findChild<QLineEdit*>()->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        return dialogs.openFiles("添加要合并的文件", "Wav (*.wav)|*.wav");
    };
    // Files come back in the order typed, b.wav first, not sorted.
    EXPECT_EQ(pick(QStringLiteral("\"b.wav\" \"甲.wav\"")),
        std::vector<std::string>({ dir.file("b.wav"), dir.file("甲.wav") }));
    // A rejected dialog yields an empty vector.
    EXPECT_TRUE(pick({}).empty());
}

TEST(TWidgetDialogs, OpenDialogsStartInTheLastFolderWhichTheirPickMoves)
{
    const zvtest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "上次 folder");
    std::filesystem::create_directories(dir.path() / "next");
    std::ofstream(dir.file("next/a.wav")) << "audio";
    TWidgetDialogs dialogs;
    dialogs.setLastFolder(dir.file("上次 folder"));
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The dialog opens in the folder set beforehand; the test then moves to another folder and
        // picks a file there.
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.file("上次 folder"));
        dialog->setDirectory(QString::fromStdString(dir.file("next")));
        dialog->findChild<QLineEdit*>()->setText(QStringLiteral("a.wav"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(dialogs.openFile("选择待剪切的音乐文件", "Wav (*.wav)|*.wav"), dir.file("next/a.wav"));
    // Picking a file moves the last folder to that file's folder.
    EXPECT_EQ(dialogs.lastFolder(), dir.file("next"));
}

TEST(TWidgetDialogs, FileFiltersBecomeQtFiltersWithThePatternsInBrackets)
{
    // Each description|patterns pair becomes "description (patterns)", with semicolons in the
    // patterns turned into spaces and pairs joined by ";;". A description that already ends in its
    // bracketed patterns, such as Mp3 (*.mp3), is left as it is. The first description has no such
    // brackets and so gains " (*.mp3 *.wma *.wav)".
    EXPECT_EQ(QtFileFilter("支持的格式(mp3/wma/wav)|*.mp3;*.wma;*.wav|Mp3 (*.mp3)|*.mp3|所有文件 (*.*)|*.*"),
        "支持的格式(mp3/wma/wav) (*.mp3 *.wma *.wav);;Mp3 (*.mp3);;所有文件 (*.*)");
    EXPECT_EQ(QtFileFilter("iPhone 铃声 (*.m4r)|*.m4r"), "iPhone 铃声 (*.m4r)");
    // An empty filter gives an empty Qt filter.
    EXPECT_EQ(QtFileFilter(""), "");
}

} // namespace
