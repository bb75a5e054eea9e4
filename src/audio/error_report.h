#pragma once
// The report of an error that no handler caught: the text in an error box
// captioned with the application title, through the dialogs service. GUI
// thread only.

#include <functional>
#include <string>

// Appends "." when the text's last character sorts after "."; an empty text
// is shown as it is.
void ShowErrorReport(const std::string& text);

// Runs dispatch; a std::exception escaping it is shown with ShowErrorReport
// and the call counts as handled (true).
bool ReportErrors(const std::function<bool()>& dispatch);
