#pragma once
// A dialogs service for tests: records every box in order and answers
// questions from a script, so no test ever blocks on a modal window.
//
//     zvtest::ScopedFakeDialogs dialogs;      // installed until the end of the scope
//     dialogs->replies = {true};              // the first question is answered Yes
//     dialogs->choices = {DialogReply::Cancel}; // the first Yes/No/Cancel question
//     ... code under test ...
//     dialogs->files = {"/tmp/a.mp3"};      // the first file dialog picks this file
//     dialogs->fileLists = {{"/tmp/a.mp3", "/tmp/b.wav"}}; // the first several-files dialog
//     EXPECT_EQ(dialogs->boxes[1].folder, "/tmp"); // where a file dialog opened
//     ASSERT_EQ(dialogs->boxes.size(), 1u);
//     EXPECT_EQ(dialogs->boxes[0].text, "...");

#include "base/dialogs_service.h"

#include <deque>
#include <string>
#include <vector>

namespace zvtest {

enum class BoxKind { Message, Show, Question, QuestionOrCancel, OpenFile, OpenFiles, SaveFile, ChooseFolder };

struct Box {
    BoxKind kind = BoxKind::Message;
    std::string caption; // the application title for plain messages; a file dialog's title
    std::string text; // a file dialog's filter
    DialogIcon icon = DialogIcon::None; // Question for questions
    bool defaultYes = false; // questions only
    SaveFileRequest save; // save dialogs only
    DialogReply defaultReply = DialogReply::Cancel; // Yes/No/Cancel questions only
    std::string folder {}; // where a file or folder dialog opened
};

class FakeDialogs : public DialogsService {
public:
    std::vector<Box> boxes; // every box shown, oldest first
    std::deque<bool> replies; // answers to the next questions, first first
    std::deque<DialogReply> choices; // answers to the next Yes/No/Cancel questions, first first
    std::deque<std::string> files; // picks of the next file and folder dialogs, first first; "" cancels
    // Picks of the next several-files dialogs, first first; an empty pick cancels.
    std::deque<std::vector<std::string>> fileLists;

    void message(const std::string& text) override;
    void show(const std::string& caption, const std::string& text, DialogIcon icon) override;
    // Answers with the next scripted reply. A question nobody scripted is a
    // test failure (reported with its text) and is answered No.
    bool question(const std::string& caption, const std::string& text, bool defaultYes) override;
    // Answers with the next scripted choice; unscripted, a test failure
    // answered Cancel.
    DialogReply questionOrCancel(
        const std::string& caption, const std::string& text, DialogReply defaultReply) override;
    // Picks the next scripted file. A dialog nobody scripted is a test failure
    // and is cancelled.
    std::string openFile(const std::string& title, const std::string& filter) override;
    // Picks the next scripted list; unscripted, as openFile.
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;
    // Recorded with the whole request in Box::save; answered like openFile.
    std::string saveFile(const SaveFileRequest& request) override;
    // Recorded with the text as caption; answered like openFile.
    std::string chooseFolder(const std::string& text) override;
    // As the program's dialogs: a pick of a file sets it to the file's folder.
    std::string lastFolder() const override { return m_lastFolder; }
    void setLastFolder(const std::string& folder) override { m_lastFolder = folder; }

    // The texts of all boxes, oldest first, for compact checks.
    std::vector<std::string> texts() const;
    // All boxes, oldest first, one line each with what matters of its kind
    // (Describe).
    std::vector<std::string> described() const;

private:
    std::string nextFile(const std::string& title);
    // Remembers the folder of a picked file.
    void picked(const std::string& file);

    std::string m_lastFolder;
};

// One line with what matters of a box's kind: "message: TEXT",
// "warning: CAPTION | TEXT" (or info, error), "question: CAPTION | TEXT | No"
// (the default answer), "save: in 'FOLDER' name 'NAME' ext EXT".
std::string Describe(const Box& box);

// Installs a FakeDialogs for its lifetime and restores the default afterwards.
class ScopedFakeDialogs {
public:
    ScopedFakeDialogs();
    ~ScopedFakeDialogs();
    ScopedFakeDialogs(const ScopedFakeDialogs&) = delete;
    ScopedFakeDialogs& operator=(const ScopedFakeDialogs&) = delete;

    FakeDialogs& operator*() const { return *m_fake; }
    FakeDialogs* operator->() const { return m_fake; }

private:
    FakeDialogs* m_fake; // owned by the installed service
};

} // namespace zvtest
