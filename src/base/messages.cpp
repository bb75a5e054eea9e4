/*
 * Both helpers forward to the installed dialogs service and differ only in the icon they pass.
 */
#include "base/messages.h"

#include "base/dialogs_service.h"

void ShowInfo(const std::string& caption, const std::string& text)
{
    Dialogs().show(caption, text, DialogIcon::Information);
}

void ShowWarning(const std::string& caption, const std::string& text)
{
    Dialogs().show(caption, text, DialogIcon::Warning);
}
