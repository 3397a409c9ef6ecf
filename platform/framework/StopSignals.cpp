#include "platform/framework/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <utility>

namespace {
constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
bool g_requested = false;

// Only what is safe in a signal handler: one write, errno kept for the interrupted code.
void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Moves `descriptor` to 3 or above when it is one of the standard descriptors, which a
// process started with them closed hands out first: a pipe end there would carry whatever is
// written to standard output or error. False when it cannot be moved.
bool KeepOffStandardStreams(int& descriptor) {
    if (descriptor > STDERR_FILENO) {
        return true;
    }
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(descriptor);
    descriptor = moved;
    return moved >= 0;
}
}  // namespace

void StopSignals::InstallHandlers() {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    const bool readEnd = KeepOffStandardStreams(g_pipe[0]);
    const bool writeEnd = KeepOffStandardStreams(g_pipe[1]);
    if (!readEnd || !writeEnd) {
        for (int& end : g_pipe) {
            if (end >= 0) {
                ::close(end);
            }
            end = -1;
        }
        return;
    }
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const int signal : kStopSignals) {
        // nohup starts a program with SIGHUP ignored so that it outlives its terminal.
        struct sigaction previous {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &previous) == 0 &&
            previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
        sigaddset(&unblock, signal);
    }
    // Threads started from here on inherit this thread's mask; a blocked stop signal would
    // never reach the handler.
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

bool StopSignals::Requested() {
    return g_requested;
}

StopSignals::StopSignals(std::function<void()> stop) : m_stop(std::move(stop)) {
    InstallHandlers();
    if (g_pipe[0] >= 0) {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { ReadSignals(); });
    }
}

StopSignals::~StopSignals() {
    qApp->removeEventFilter(this);
    // No event loop reads the pipe any more: a further signal ends the process the ordinary
    // way, also should the rest of the way out hang.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == &OnStopSignal) {
            ::sigaction(signal, &fallback, nullptr);
        }
    }
}

void StopSignals::ReadSignals() {
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
    if (!g_requested) {
        g_requested = true;
        qApp->installEventFilter(this);
    }
    m_stop();
}

bool StopSignals::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        // Queued: the new window's own loop starts only after it has shown.
        QTimer::singleShot(0, this, [this] { m_stop(); });
    }
    return false;
}
