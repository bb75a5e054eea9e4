/*
 * Answers the program's dialogs on standard error and never waits for input. Messages are printed,
 * questions take No, and question-or-cancel takes Cancel. Each file or folder chooser prints its
 * title and returns nothing, so callers see the same result as a cancelled dialog.
 */
#include "terminal_dialogs.h"

#include <iostream>

void TTerminalDialogs::message(const std::string& text)
{
    std::cerr << text << '\n';
}

void TTerminalDialogs::show(const std::string& caption, const std::string& text, DialogIcon)
{
    std::cerr << caption << "：" << text << '\n';
}

bool TTerminalDialogs::question(const std::string& caption, const std::string& text, bool)
{
    // The default answer is ignored: No is printed and returned whatever it was.
    std::cerr << caption << "：" << text << "（否）\n";
    return false;
}

DialogReply TTerminalDialogs::questionOrCancel(
    const std::string& caption, const std::string& text, DialogReply)
{
    std::cerr << caption << "：" << text << "（取消）\n";
    return DialogReply::Cancel;
}

std::string TTerminalDialogs::openFile(const std::string& title, const std::string&)
{
    std::cerr << title << "（取消）\n";
    return {};
}

std::vector<std::string> TTerminalDialogs::openFiles(const std::string& title, const std::string& filter)
{
    // Prints the same cancelled line as a single-file chooser and returns an empty list.
    openFile(title, filter);
    return {};
}

std::string TTerminalDialogs::saveFile(const SaveFileRequest& request)
{
    return openFile(request.title, {});
}

std::string TTerminalDialogs::chooseFolder(const std::string& text)
{
    return openFile(text, {});
}
