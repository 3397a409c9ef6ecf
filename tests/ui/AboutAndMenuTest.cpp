// The About box, the Cut/Copy/Paste pop-up menu and F1 help, in the running player window.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include "app/CPlayerApp.h"
#include "platform/framework/DialogWindow.h"
#include "tests/ui/PlayerFixture.h"
#include "ui/CAboutDlg.h"
#include "ui/Resource.h"

namespace {

// The first line starts selected: the right-click test expects row 0 and Save proposes "ONE.MOD".
const std::vector<CatalogueEntry> kTracks = {{"ONE.MOD", "One"}, {"TWO.MOD", "Two"}};
// Every pop-up test compares OpenMenuItems against this exact list, in this order.
const std::vector<std::string> kPopupItems = {"Cu&t=57635", "&Copy=57634", "&Paste=57637"};

// Opens the About box from the system menu's About item and runs `inside` while it is up.
void WithAboutBox(PlayerTest& t, const std::function<void(QWidget* about)>& inside) {
    // The outer callback runs once the system menu from the Alt+Space below is up and chooses
    // About; the inner one runs once the About box is up. Both are set up before the key press
    // that opens the first menu.
    PlayerTest::WhenNested([&] {
        PlayerTest::WhenNested([&] {
            QWidget* about = QApplication::activeModalWidget();
            // The active modal widget has to be a new box, not the player window itself.
            ASSERT_NE(about, t.player->GetSafeHwnd());
            inside(about);
        });
        ChooseMenuItem(ID_SYS_ABOUT);
    });
    QTest::keyClick(t.List(), Qt::Key_Space, Qt::AltModifier);
}

std::vector<std::string> LabelsOf(QWidget* dialog) {
    std::vector<std::string> texts;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        // Labels with a pixmap are the icon and are skipped, so only text labels are returned, in
        // child order.
        if (label->pixmap().isNull()) {
            texts.push_back(label->text().toStdString());
        }
    }
    return texts;
}

TEST_F(PlayerTest, AboutBoxShowsIconNameOkAndFreeMemoryWithFocusOnOk) {
    LoadCatalogue(kTracks);
    Run([&] {
        WithAboutBox(*this, [](QWidget* about) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(about));
            EXPECT_EQ(about->windowTitle().toStdString(), "About Marivenn Music Player");
            const std::vector<std::string> texts = LabelsOf(about);
            // With the icon left out, exactly four text labels: texts[0] is the caption, then the
            // name, the memory caption and its value.
            ASSERT_EQ(texts.size(), 4u);  // caption, name, memory label and value
            EXPECT_EQ(texts[1], "Marivenn Music Player v1.0");
            EXPECT_EQ(texts[2], "Free Memory:");
            // A positive whole number with no leading zero, then " KB"; "0 KB" or "012 KB" would
            // fail.
            EXPECT_TRUE(QRegularExpression("^[1-9][0-9]* KB$")
                            .match(QString::fromStdString(texts[3]))
                            .hasMatch())
                << texts[3];
            int icons = 0;
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                icons += label->pixmap().isNull() ? 0 : 1;
            }
            EXPECT_EQ(icons, 1);
            // The keyboard starts on OK, so pressing Return there closes the box and lets
            // WithAboutBox return.
            auto* ok = qobject_cast<QPushButton*>(QApplication::focusWidget());
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->text(), "OK");
            QTest::keyClick(ok, Qt::Key_Return);
        });
    });
}

TEST_F(PlayerTest, AboutBoxClosesByOkEscAndCloseBoxAndThePlayerGoesOn) {
    LoadCatalogue(kTracks);
    const std::vector<std::pair<std::string, std::function<void(QWidget*)>>> ways = {
        {"OK",
         [](QWidget* about) {
             // Clicks each push button the box holds; the box has to be gone once they are
             // clicked.
             for (QPushButton* button : about->findChildren<QPushButton*>()) {
                 QTest::mouseClick(button, Qt::LeftButton);
             }
         }},
        {"Esc", [](QWidget* about) { QTest::keyClick(about, Qt::Key_Escape); }},
        {"close box", [](QWidget* about) { about->close(); }},
    };
    Run([&] {
        for (const auto& [name, close] : ways) {
            bool closed = false;
            WithAboutBox(*this, [&](QWidget* about) {
                close(about);
                // Read inside the callback while the box widget is still at hand.
                closed = !about->isVisible();
            });
            EXPECT_TRUE(closed) << name;
            // After every way of closing, the player is the active modal widget again.
            EXPECT_EQ(QApplication::activeModalWidget(), player->GetSafeHwnd()) << name;
        }
        // Opening and closing the box made no audio calls; the Pause click below then shows the
        // player still takes input.
        EXPECT_TRUE(audio.calls.empty());
        Click(IDC_PAUSE);  // the player takes input again
        EXPECT_EQ(audio.calls, (std::vector<std::string>{"PausePlayback()"}));
    });
}

// The caption shows the active colours only while the window has the keyboard: the player's
// turns inactive while its About box is open, and the keyboard comes back to the list after.
TEST_F(PlayerTest, CaptionIsInactiveWhileTheAboutBoxIsOpenAndTheKeyboardComesBack) {
    LoadCatalogue(kTracks);
    const QPalette desktop = QApplication::palette();
    const QRgb active = desktop.color(QPalette::Active, QPalette::Highlight).rgb();
    // The inactive colour is the palette's Dark; the two must differ or the caption checks would
    // prove nothing.
    const QRgb inactive = desktop.color(QPalette::Active, QPalette::Dark).rgb();
    ASSERT_NE(active, inactive);
    // A spot of plain caption background: the top row, half way along.
    auto captionColour = [](const CDialog& dialog) {
        QWidget* caption = dialog.GetCaptionWidget();
        // The top row's middle pixel is plain caption background, away from the title text and
        // buttons.
        return caption->grab().toImage().pixel(caption->width() / 2, 0);
    };
    Run([&] {
        EXPECT_EQ(captionColour(*player), active);
        WithAboutBox(*this, [&](QWidget* about) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(about));
            EXPECT_EQ(captionColour(*player), inactive);
            auto* box = static_cast<DialogWindow*>(about);
            // The About box's own CDialog, reached through its window's Owner, draws the active
            // colour while it has the keyboard.
            EXPECT_EQ(captionColour(static_cast<const CDialog&>(*box->Owner())), active);
            QTest::keyClick(about, Qt::Key_Escape);
        });
        EXPECT_TRUE(QTest::qWaitForWindowActive(player->GetSafeHwnd()));
        EXPECT_EQ(captionColour(*player), active);
        // Once the box closes, the focus returns to the list.
        EXPECT_EQ(QApplication::focusWidget(), List());
    });
}

// Right-clicks on a control or the background open the menu at the pointer; the keyboard's
// requests open it 5 pixels inside the client area's top-left corner.
TEST_F(PlayerTest, PopupMenuOpensAtThePointerOrInsideTheClientArea) {
    LoadCatalogue(kTracks);
    Run([&] {
        QWidget* client = player->GetClientWidget();
        // Shift+F10 and the Menu key are expected at (5, 5) in the client area, mapped to screen
        // coordinates like the popup's pos().
        const QPoint keyboardCorner = client->mapToGlobal(QPoint(5, 5));
        struct Request {
            std::string name;
            std::function<void()> make;
            QPoint expected;
        };
        // Each right-click lands at (4, 3) inside the widget, and its expected position is that
        // point on the screen; the class name labels failures.
        auto rightClickOn = [&](QWidget* widget) -> Request {
            const QPoint at(4, 3);
            return {widget->metaObject()->className(), [=] { RightClick(widget, at); },
                    widget->mapToGlobal(at)};
        };
        const std::vector<Request> requests = {
            rightClickOn(List()->viewport()),
            rightClickOn(Item(IDC_SAVE)),
            rightClickOn(Item(IDC_STATUS)),
            {"background", [&] { RightClick(client, QPoint(300, 5)); },
             client->mapToGlobal(QPoint(300, 5))},
            {"Shift+F10", [&] { QTest::keyClick(List(), Qt::Key_F10, Qt::ShiftModifier); },
             keyboardCorner},
            {"Menu key", [&] { QTest::keyClick(Item(IDC_PAUSE), Qt::Key_Menu); }, keyboardCorner},
        };
        for (const Request& request : requests) {
            std::vector<std::string> items;
            QPoint shownAt;
            WhenNested([&] {
                items = OpenMenuItems();
                // Read before Escape closes the popup.
                shownAt = QApplication::activePopupWidget()->pos();
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            });
            // The nested callback above is already set up when this request opens the menu.
            request.make();
            EXPECT_EQ(items, kPopupItems) << request.name;
            EXPECT_EQ(shownAt, request.expected) << request.name;
        }
    });
}

// A real right button press and release on another line: the menu opens, and the selection,
// and with it what Save would export, stays where it was.
TEST_F(PlayerTest, RightClickOnAnotherLineOpensTheMenuAndKeepsTheSelection) {
    LoadCatalogue(kTracks);
    Run([&] {
        // Through the window, as the window system delivers it, so Qt also makes its
        // context-menu request out of the press.
        QWindow* window = player->GetSafeHwnd()->windowHandle();
        const QPoint second = List()->viewport()->mapTo(
            player->GetSafeHwnd(), List()->visualItemRect(List()->item(1)).center());
        std::vector<std::string> items;
        WhenNested([&] {
            items = OpenMenuItems();
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        });
        QTest::mousePress(window, Qt::RightButton, {}, second);
        QTest::mouseRelease(window, Qt::RightButton, {}, second);
        EXPECT_EQ(items, kPopupItems);
        EXPECT_EQ(List()->currentRow(), 0);
        EXPECT_TRUE(List()->item(0)->isSelected());
        EXPECT_FALSE(List()->item(1)->isSelected());
        // Save exports the selected line; its proposed name is checked after Run.
        Click(IDC_SAVE);
    });
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].proposedName, "ONE.MOD");
    EXPECT_TRUE(audio.calls.empty());
}

TEST_F(PlayerTest, ChoosingCutCopyOrPasteChangesNothing) {
    LoadCatalogue(kTracks);
    // A known clipboard text, so any Cut, Copy or Paste that touched the clipboard would show.
    QApplication::clipboard()->setText("kept");
    Run([&] {
        DoubleClickLine(1);
        audio.calls.clear();
        for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
            // Each item is chosen while the menu opened by the next line's right-click is up.
            WhenNested([id] { ChooseMenuItem(id); });
            RightClick(List()->viewport(), QPoint(4, 3));
            EXPECT_EQ(List()->currentRow(), 1) << id;
            EXPECT_EQ(Text(IDC_STATUS), "Playing Track: Two") << id;
            EXPECT_EQ(Text(IDC_PAUSE), "Pause") << id;
            EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept") << id;
            // None of the three choices hides the player window.
            EXPECT_TRUE(player->GetSafeHwnd()->isVisible()) << id;
        }
    });
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PlayerTest, F1AsksForTheHelpOfTheFocusedDialogOnlyWithoutModifiers) {
    LoadCatalogue(kTracks);
    Run([&] {
        for (Qt::KeyboardModifier held :
             {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
            // F1 with Shift, Ctrl or Alt asks for no help.
            QTest::keyClick(List(), Qt::Key_F1, held);
        }
        EXPECT_TRUE(ui.helpRequests.empty());
        // The player's help request comes first; the About box's follows from its focused widget.
        QTest::keyClick(List(), Qt::Key_F1);
        WithAboutBox(*this, [](QWidget* about) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(about));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
            QTest::keyClick(about, Qt::Key_Escape);
        });
    });
    EXPECT_EQ(ui.helpRequests, (std::vector<LoggedHelp>{{"/usr/games/marivenn.HLP", 0x20066},
                                                        {"/usr/games/marivenn.HLP", 0x20064}}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(audio.calls.empty());
}

TEST_F(PlayerTest, HelpThatCannotStartSaysSo) {
    LoadCatalogue(kTracks);
    // Help fails to start here, so one message box is expected.
    ui.helpStarts = false;
    Run([&] { QTest::keyClick(List(), Qt::Key_F1); });
    // The request is still made once before the failure is reported.
    EXPECT_EQ(ui.helpRequests.size(), 1u);
    EXPECT_EQ(ui.boxes, (std::vector<LoggedBox>{
                            {"marivenn", "Failed to launch help.", MB_OK | MB_ICONEXCLAMATION}}));
}

}  // namespace
