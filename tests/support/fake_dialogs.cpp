/*
 * A scripted DialogsService for tests. Each override appends a Box describing the dialog, then
 * answers from the front of its script queue and pops that entry. An empty queue records a test
 * failure and gives a cancelling answer: false, Cancel or an empty pick. File dialogs record
 * m_lastFolder as the folder they opened in, then set it from the file picked. Describe renders a
 * Box as one line. ScopedFakeDialogs installs a fake while keeping a pointer to it.
 */
#include "support/fake_dialogs.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace zvtest {

void FakeDialogs::message(const std::string& text)
{
    // Plain messages have no caption of their own, so the application title is recorded instead.
    boxes.push_back({ BoxKind::Message, ApplicationTitle, text, DialogIcon::None, false, {} });
}

void FakeDialogs::show(const std::string& caption, const std::string& text, DialogIcon icon)
{
    boxes.push_back({ BoxKind::Show, caption, text, icon, false, {} });
}

bool FakeDialogs::question(const std::string& caption, const std::string& text, bool defaultYes)
{
    boxes.push_back({ BoxKind::Question, caption, text, DialogIcon::Question, defaultYes, {} });
    // An unscripted question is answered No, so the code under test goes on and the failure is
    // reported with its text.
    if (replies.empty()) {
        ADD_FAILURE() << "unscripted question: " << caption << ": " << text;
        return false;
    }
    const bool reply = replies.front();
    replies.pop_front();
    return reply;
}

DialogReply FakeDialogs::questionOrCancel(
    const std::string& caption, const std::string& text, DialogReply defaultReply)
{
    boxes.push_back(
        { BoxKind::QuestionOrCancel, caption, text, DialogIcon::Question, false, {}, defaultReply });
    if (choices.empty()) {
        ADD_FAILURE() << "unscripted question: " << caption << ": " << text;
        return DialogReply::Cancel;
    }
    const DialogReply reply = choices.front();
    choices.pop_front();
    return reply;
}

std::string FakeDialogs::openFile(const std::string& title, const std::string& filter)
{
    // The folder is recorded before the pick changes it, so the box shows where the dialog opened.
    boxes.push_back(
        { BoxKind::OpenFile, title, filter, DialogIcon::None, false, {}, DialogReply::Cancel, m_lastFolder });
    std::string file = nextFile(title);
    // An empty pick (a cancel) leaves the last folder as it was.
    picked(file);
    return file;
}

std::vector<std::string> FakeDialogs::openFiles(const std::string& title, const std::string& filter)
{
    boxes.push_back({ BoxKind::OpenFiles, title, filter, DialogIcon::None, false, {}, DialogReply::Cancel,
        m_lastFolder });
    if (fileLists.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << title;
        return {};
    }
    std::vector<std::string> files = fileLists.front();
    fileLists.pop_front();
    if (!files.empty())
        picked(files.front());
    return files;
}

std::string FakeDialogs::saveFile(const SaveFileRequest& request)
{
    boxes.push_back({ BoxKind::SaveFile, request.title, request.filter, DialogIcon::None, false, request,
        DialogReply::Cancel, request.folder.empty() ? m_lastFolder : request.folder });
    std::string file = nextFile(request.title);
    picked(file);
    return file;
}

std::string FakeDialogs::chooseFolder(const std::string& text)
{
    boxes.push_back(
        { BoxKind::ChooseFolder, text, {}, DialogIcon::None, false, {}, DialogReply::Cancel, m_lastFolder });
    // No call to picked here, so choosing a folder does not change the last folder.
    return nextFile(text);
}

std::string FakeDialogs::nextFile(const std::string& title)
{
    if (files.empty()) {
        ADD_FAILURE() << "unscripted file dialog: " << title;
        return {};
    }
    std::string file = files.front();
    files.pop_front();
    return file;
}

void FakeDialogs::picked(const std::string& file)
{
    // For "/tmp/a.mp3" the remembered folder becomes "/tmp".
    if (!file.empty())
        m_lastFolder = std::filesystem::path(file).parent_path().string();
}

std::vector<std::string> FakeDialogs::texts() const
{
    std::vector<std::string> result;
    for (const Box& box : boxes)
        result.push_back(box.text);
    return result;
}

std::vector<std::string> FakeDialogs::described() const
{
    std::vector<std::string> lines;
    for (const Box& box : boxes)
        lines.push_back(Describe(box));
    return lines;
}

std::string Describe(const Box& box)
{
    switch (box.kind) {
    case BoxKind::Message:
        return "message: " + box.text;
    case BoxKind::Show:
        // Warning and Error get their own labels. Any other icon is shown as "info".
        return std::string(box.icon == DialogIcon::Warning ? "warning: "
                       : box.icon == DialogIcon::Error     ? "error: "
                                                           : "info: ")
            + box.caption + " | " + box.text;
    case BoxKind::Question:
        return "question: " + box.caption + " | " + box.text + (box.defaultYes ? " | Yes" : " | No");
    case BoxKind::SaveFile:
        return "save: in '" + box.save.folder + "' name '" + box.save.fileName + "' ext "
            + box.save.defaultExt;
    // Yes/No/Cancel questions and the open and folder dialogs all fall into this line.
    default:
        return "other: " + box.caption + " | " + box.text;
    }
}

ScopedFakeDialogs::ScopedFakeDialogs()
{
    auto fake = std::make_unique<FakeDialogs>();
    // The raw pointer is taken before ownership moves into InstallDialogs, so tests can still
    // script the fake.
    m_fake = fake.get();
    InstallDialogs(std::move(fake));
}

ScopedFakeDialogs::~ScopedFakeDialogs()
{
    InstallDialogs(nullptr);
}

} // namespace zvtest
