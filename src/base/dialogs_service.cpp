#include "base/dialogs_service.h"

#include "base/terminal_dialogs.h"

namespace {

std::unique_ptr<DialogsService>& installed()
{
    static std::unique_ptr<DialogsService> service;
    return service;
}

} // namespace

DialogsService& Dialogs()
{
    // Keeps headless runs (tests without a fake) from ever blocking on a box.
    static TTerminalDialogs fallback;
    auto& service = installed();
    return service ? *service : fallback;
}

void InstallDialogs(std::unique_ptr<DialogsService> service)
{
    installed() = std::move(service);
}
