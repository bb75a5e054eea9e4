#pragma once
// Message boxes as lines on standard error; questions are answered No (or
// Cancel where offered) and file dialogs cancelled, so a run never waits for
// input. zelvora-cli installs it; it is also the service before any other
// is installed.

#include "base/dialogs_service.h"

class TTerminalDialogs : public DialogsService {
public:
    void message(const std::string& text) override;
    void show(const std::string& caption, const std::string& text, DialogIcon icon) override;
    bool question(const std::string& caption, const std::string& text, bool defaultYes) override;
    DialogReply questionOrCancel(
        const std::string& caption, const std::string& text, DialogReply defaultReply) override;
    std::string openFile(const std::string& title, const std::string& filter) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;
    std::string saveFile(const SaveFileRequest& request) override;
    std::string chooseFolder(const std::string& text) override;
    // Kept, though no dialog opens.
    std::string lastFolder() const override { return m_lastFolder; }
    void setLastFolder(const std::string& folder) override { m_lastFolder = folder; }

private:
    std::string m_lastFolder;
};
