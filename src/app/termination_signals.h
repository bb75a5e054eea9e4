#pragma once
// SIGTERM (the session ending) and SIGINT (Ctrl-C in a terminal) end the
// program as closing its window does: the handler only wakes the Qt event
// loop through a pipe, and what the signal asks for runs there, on the GUI
// thread. One instance at a time.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; onSignal runs on the GUI thread once for the
    // signals that arrived since it last ran. Without a pipe the signals keep
    // their default action.
    explicit TTerminationSignals(std::function<void()> onSignal, QObject* parent = nullptr);
    // Gives the signals their default action back.
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void ReadSignals();

    std::function<void()> m_onSignal;
    int m_readFd = -1;
    int m_writeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
