#include "platform/framework/QtUiService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/framework/CFileDialog.h"
#include "platform/framework/HelpDocument.h"
#include "platform/framework/ModalFocusReturn.h"
#include "platform/framework/QtConvert.h"
#include "platform/framework/StopSignals.h"

namespace {
// Boxes belong to the window the user works in: the dialog that runs modally, else the
// active window. Without one (during start-up) the box stands alone.
QWidget* Owner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    return QApplication::activeWindow();
}

// Qt's file dialog with the caller's refusal checked before its own question about
// replacing a file, so a refused path gets one box and the user can choose another.
class RefusingFileDialog final : public QFileDialog {
public:
    RefusingFileDialog(QWidget* parent, FileRefusal refuse)
        : QFileDialog(parent), m_refuse(std::move(refuse)) {}

    void accept() override {
        const QStringList files = selectedFiles();
        if (m_refuse && !files.isEmpty()) {
            if (const std::optional<std::string> refusal =
                    m_refuse(files.constFirst().toStdString())) {
                AfxMessageBox(*refusal, MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    FileRefusal m_refuse;
};

// Work that ends sooner shows no box; a slow USB stick or network folder can make even a
// small file take longer.
constexpr std::chrono::milliseconds kShowWorkAfter{1000};
// How often the box follows the worker: smooth enough for a bar, rare enough to cost nothing.
constexpr std::chrono::milliseconds kFollowWork{100};
constexpr int kBarSteps = 1000;

// The worker's side of a RunWork: what it reports and whether it should stop, shared through
// atomics only.
class SharedProgress final : public WorkProgress {
public:
    bool Report(std::uint64_t done, std::uint64_t total) override {
        m_done = done;
        m_total = total;
        return !m_cancelled;
    }
    void Cancel() { m_cancelled = true; }
    // How far the work has come, in steps of the bar.
    int BarValue() const {
        const std::uint64_t total = m_total;
        const std::uint64_t done = std::min<std::uint64_t>(m_done, total);
        return total == 0 ? 0
                          : static_cast<int>(static_cast<double>(done) /
                                             static_cast<double>(total) * kBarSteps);
    }
    std::atomic<bool> finished{false};

private:
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    std::atomic<bool> m_cancelled{false};
};

// The box of a long piece of work: its text, a bar and Cancel. Esc and the close button
// cancel too; so does the framework ending every modal window on a stop request.
class WorkBox final : public QDialog {
public:
    WorkBox(QWidget* owner, const QString& text) : QDialog(owner) {
        setWindowTitle(QString::fromStdString(AfxGetAppName()));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        layout->addWidget(label);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, kBarSteps);
        label->setBuddy(m_bar);
        layout->addWidget(m_bar);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setDefault(true);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        setMinimumWidth(360);
    }
    void Follow(const SharedProgress& progress) { m_bar->setValue(progress.BarValue()); }

private:
    QProgressBar* m_bar = nullptr;
};

QMessageBox::Icon IconOf(UINT style) {
    switch (style & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        default:
            return QMessageBox::NoIcon;
    }
}
}  // namespace

int QtUiService::MessageBox(const std::string& title, const std::string& text, UINT style) {
    QWidget* owner = Owner();
    const ModalFocusReturn focusReturn(owner);
    QMessageBox box(IconOf(style), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok, owner);
    box.exec();
    return IDOK;
}

std::optional<std::string> QtUiService::FileDialog(const FileDialogRequest& request) {
    QWidget* owner = Owner();
    const ModalFocusReturn focusReturn(owner);
    RefusingFileDialog dialog(owner, request.refuse);
    dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and under test drivers.
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    if ((request.flags & OFN_OVERWRITEPROMPT) == 0) {
        options |= QFileDialog::DontConfirmOverwrite;
    }
    options |= QFileDialog::HideNameFilterDetails;
    dialog.setOptions(options);
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
    }
    if (!request.defaultExtension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    }
    if (!request.proposedName.empty()) {
        dialog.selectFile(ToQt(request.proposedName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

bool QtUiService::ShowHelp(const std::string& helpFile, unsigned long context) {
    const std::optional<std::string> page = FindHelpDocument(helpFile);
    if (!page) {
        return false;
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(*page));
    url.setFragment(QString::fromStdString(HelpAnchor(context)));
    return QDesktopServices::openUrl(url);
}

void QtUiService::RunWork(const std::string& text, const std::function<void(WorkProgress&)>& work) {
    SharedProgress progress;
    std::exception_ptr failure;
    QEventLoop wait;
    QObject relay;  // lives on this thread: the worker's end is delivered through it
    std::thread worker([&] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        progress.finished = true;
        QMetaObject::invokeMethod(
            &relay, [&wait] { wait.quit(); }, Qt::QueuedConnection);
    });

    // Short work is waited for without a box; input waits until it has ended, while painting
    // and the desktop's requests go on.
    bool showDue = false;
    QTimer::singleShot(kShowWorkAfter, Qt::PreciseTimer, &relay, [&] {
        showDue = true;
        wait.quit();
    });
    while (!progress.finished && !showDue && !StopSignals::Requested()) {
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }

    if (!progress.finished) {
        QWidget* owner = Owner();
        const ModalFocusReturn focusReturn(owner);
        WorkBox box(owner, QString::fromStdString(text));
        QObject::connect(&box, &QDialog::rejected, &relay, [&] {
            progress.Cancel();
            wait.quit();
        });
        QTimer follow;
        QObject::connect(&follow, &QTimer::timeout, &box, [&] { box.Follow(progress); });
        follow.start(kFollowWork);
        if (StopSignals::Requested()) {
            progress.Cancel();
        } else {
            box.Follow(progress);
            box.show();
        }
        while (!progress.finished && box.isVisible()) {
            wait.exec();
        }
        box.hide();
        // Cancelled: the work undoes what it did, which a slow device can make take a while.
        while (!progress.finished) {
            wait.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
    worker.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QStringList QtNameFilters(const std::string& filter) {
    // "Description|pattern|...||": pairs of fields, ended by an empty field.
    QStringList fields = QString::fromStdString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].isEmpty()) {
            break;
        }
        QStringList patterns = fields[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            // "*.*" means every file; on this system it would hide names without a dot.
            if (pattern.trimmed() == u"*.*") {
                pattern = QStringLiteral("*");
            }
        }
        // Qt reads the patterns from the last parentheses and, with the details hidden,
        // shows the description as it stands.
        filters << fields[i] + QStringLiteral(" (") + patterns.join(u' ') + QLatin1Char(')');
    }
    return filters;
}
