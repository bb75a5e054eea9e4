#pragma once
// The report of an error that no handler caught: the text in an error box
// captioned with the application title, through the dialogs service. GUI
// thread only.

#include <functional>
#include <string>

// Appends "." when the text's last character sorts after "."; an empty text
// is shown as it is.
void ShowErrorReport(const std::string& text);

// Runs dispatch; a std::exception escaping it is shown with ShowErrorReport,
// a CancelledError as a plain message, and the call counts as handled
// (true).
bool ReportErrors(const std::function<bool()>& dispatch);

// An event handler that reports its own errors: Qt's frames between a click
// and its handler have no exception cleanups (a menu would stay marked busy),
// so an error is reported before it leaves the handler.
template <typename Handler> auto Reporting(Handler handler)
{
    return [handler](const auto&... args) {
        ReportErrors([&] {
            handler(args...);
            return true;
        });
    };
}
