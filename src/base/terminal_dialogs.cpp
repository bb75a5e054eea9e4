/*
 * Writes each dialog as one line on standard error and returns the refusing answer: false, Cancel,
 * or an empty path or list. The icon and the default reply are ignored, so the caller's preferred
 * answer never changes the outcome.
 */
#include "base/terminal_dialogs.h"

#include "base/translation.h"

#include <iostream>

void TTerminalDialogs::message(const std::string& text)
{
    std::cerr << text << '\n';
}

void TTerminalDialogs::show(const std::string& caption, const std::string& text, DialogIcon)
{
    std::cerr << Tr("%s：%s", caption, text) << '\n';
}

bool TTerminalDialogs::question(const std::string& caption, const std::string& text, bool)
{
    std::cerr << Tr("%s：%s（否）", caption, text) << '\n';
    return false;
}

DialogReply TTerminalDialogs::questionOrCancel(
    const std::string& caption, const std::string& text, DialogReply)
{
    std::cerr << Tr("%s：%s（取消）", caption, text) << '\n';
    return DialogReply::Cancel;
}

std::string TTerminalDialogs::openFile(const std::string& title, const std::string&)
{
    std::cerr << Tr("%s（取消）", title) << '\n';
    return {};
}

std::vector<std::string> TTerminalDialogs::openFiles(const std::string& title, const std::string& filter)
{
    // Prints the title line the way a single-file dialog does; its empty result is dropped for an
    // empty list.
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
