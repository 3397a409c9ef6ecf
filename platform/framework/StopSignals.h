// A polite stop from outside the program: SIGTERM (logout, kill), SIGINT (Ctrl+C in the
// terminal) and SIGHUP (the terminal closing) end the application the way its own Exit does.
// The signal handler only writes a byte into a pipe. Whatever event loop runs at that moment,
// the main dialog's or a nested one's (a dialog, a file dialog, a menu, a message box), reads
// it and runs the stop that the program's entry gives, which ends every modal run so the
// application's own shutdown follows. Windows that open once the stop has begun are ended
// the same way as they show.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

class StopSignals final : public QObject {
public:
    // Installs the handlers, if not yet done, and starts watching the pipe; `stop` runs on
    // every stop signal and again for each window that shows after the first. Needs the
    // QApplication.
    explicit StopSignals(std::function<void()> stop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Installs the process's handlers once; callable before the QApplication exists, so a
    // signal that comes early waits in the pipe. SIGHUP stays ignored when the process was
    // started so (nohup).
    static void InstallHandlers();
    // True once a stop signal has been read.
    static bool Requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadSignals();

    std::function<void()> m_stop;
    QSocketNotifier* m_notifier = nullptr;
};
