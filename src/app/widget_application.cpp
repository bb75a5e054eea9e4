/*
 * Wraps each event delivery in ReportErrors, returning its result as notify's answer.
 */
#include "app/widget_application.h"

#include "base/error_report.h"

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    return ReportErrors([&] { return QApplication::notify(receiver, event); });
}
