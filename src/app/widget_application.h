#pragma once
// The program's application object. Errors that escape an event handler end
// there as the top-level error report instead of ending the program.

#include <QApplication>

class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
