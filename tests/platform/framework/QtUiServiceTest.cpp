#include "platform/framework/QtUiService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <vector>

#include "platform/framework/CFileDialog.h"

TEST(QtUiServiceTest, TranslatesBarSeparatedFiltersIntoQtNameFilters) {
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        // "*.*" is every file, also those without a dot in their name.
        {"All Files (*.*)|*.*||", {"All Files (*.*) (*)"}},
        {"Modules|*.mod;*.xm|All Files (*.*)|*.*||",
         {"Modules (*.mod *.xm)", "All Files (*.*) (*)"}},
        {"", {}},
        {"Dangling description", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QtNameFilters(c.filter), c.expected) << c.filter;
    }
}

// In the real Save As dialog a refused path gets the refusal's one box instead of the
// question about replacing the existing file, and the dialog stays open for another name.
TEST(QtUiServiceTest, RefusedPathShowsOneBoxAndKeepsTheDialogOpen) {
    int argc = 1;
    char name[] = "marivenn";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QtUiService service;
    AfxSetUiService(&service);
    QTemporaryDir folder;
    const QString refused = folder.filePath("ARCHIVE.DAT");
    QFile existing(refused);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    FileDialogRequest request;
    request.bOpen = false;
    request.flags = OFN_OVERWRITEPROMPT;
    request.proposedName = refused.toStdString();
    request.refuse = [&](const std::string& path) -> std::optional<std::string> {
        return path == refused.toStdString() ? std::optional<std::string>("Not this one.")
                                             : std::nullopt;
    };
    std::vector<std::string> boxes;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(qobject_cast<QFileDialog*>(dialog), nullptr);
        // Every box the Return brings up is noted and closed.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->done(QMessageBox::No);
            }
        });
        closer.start(10);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        closer.stop();
        stayedOpen = dialog->isVisible();
        static_cast<QFileDialog*>(dialog)->reject();
    });
    EXPECT_EQ(service.FileDialog(request), std::nullopt);
    EXPECT_EQ(boxes, std::vector<std::string>{"Not this one."});
    EXPECT_TRUE(stayedOpen);
    AfxSetUiService(nullptr);
}
