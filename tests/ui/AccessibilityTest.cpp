// The player window as a screen reader sees it through Qt's accessibility interfaces: names,
// descriptions, the lines' default action, the keys that stand in for the mouse, and the
// events that announce the status line.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "playback/TrackList.h"
#include "tests/ui/PlayerFixture.h"
#include "ui/Resource.h"

namespace {

const std::vector<CatalogueEntry> kThreeTracks = {
    {"INTRO.MOD", "Intro   "}, {"battle.mod", "Battle"}, {"END.MOD", "The End"}};

QAccessibleInterface* Accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

std::string NameOf(QAccessibleInterface* iface) {
    return iface->text(QAccessible::Name).toStdString();
}

// Every push button of the accessible tree under `root`, by name, in tree order.
void CollectButtons(QAccessibleInterface* root, std::vector<std::string>& names) {
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        if (child->role() == QAccessible::Button) {
            names.push_back(NameOf(child));
        }
        CollectButtons(child, names);
    }
}

std::vector<std::string> ButtonsOf(QWidget* window) {
    std::vector<std::string> names;
    CollectButtons(Accessible(window), names);
    return names;
}

TEST_F(PlayerTest, ScreenReadersFindEveryControlNamedAndTheLinesAsSentences) {
    LoadCatalogue(kThreeTracks);
    Run([&] {
        EXPECT_EQ(ButtonsOf(player->GetSafeHwnd()),
                  (std::vector<std::string>{"System menu", "Minimize", "Close", "Open", "Pause",
                                            "Save", "Exit"}));
        EXPECT_EQ(Accessible(Item(IDCANCEL))->text(QAccessible::Description).toStdString(),
                  "Quits Marivenn Music Player");

        QAccessibleInterface* list = Accessible(List());
        EXPECT_EQ(list->role(), QAccessible::List);
        EXPECT_EQ(NameOf(list), "Tracks");
        const auto labels = list->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(NameOf(labels[0].first), "Tracks");

        // Read as sentences; drawn as before, with the tabs.
        std::vector<std::string> spoken;
        for (int i = 0; i < list->childCount(); ++i) {
            EXPECT_EQ(list->child(i)->role(), QAccessible::ListItem);
            EXPECT_EQ(list->indexOfChild(list->child(i)), i);
            spoken.push_back(NameOf(list->child(i)));
        }
        EXPECT_EQ(spoken,
                  (std::vector<std::string>{"01: Intro, INTRO.MOD", "02: Battle, battle.mod",
                                            "03: The End, END.MOD"}));
        EXPECT_EQ(Lines()[0], "01: Intro\t\t(INTRO.MOD)");
        EXPECT_TRUE(list->child(0)->state().selected);
        EXPECT_TRUE(list->child(0)->state().focused);
        EXPECT_EQ(list->focusChild(), list->child(0));

        // Alt+Hyphen opens the system menu as Alt+Space does; its About box is named too.
        std::vector<std::string> aboutButtons;
        WhenNested([&] {
            WhenNested([&] {
                QWidget* about = QApplication::activeModalWidget();
                aboutButtons = ButtonsOf(about);
                QTest::keyClick(about, Qt::Key_Escape);
            });
            ChooseMenuItem(ID_SYS_ABOUT);
        });
        QTest::keyClick(List(), Qt::Key_Minus, Qt::AltModifier);
        EXPECT_EQ(aboutButtons, (std::vector<std::string>{"System menu", "Close", "OK"}));
    });
}

// A line's default action and Ctrl+Enter on the list both do what a double-click does.
TEST_F(PlayerTest, ALinesDefaultActionAndCtrlEnterPlayItAsADoubleClickDoes) {
    LoadCatalogue(kThreeTracks);
    const std::vector<std::pair<std::string, std::function<void(PlayerTest&, int)>>> ways = {
        {"default action",
         [](PlayerTest& t, int line) {
             QAccessibleActionInterface* actions =
                 Accessible(t.List())->child(line)->actionInterface();
             ASSERT_NE(actions, nullptr);
             ASSERT_EQ(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
             EXPECT_EQ(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                       QStringList{"Ctrl+Return"});
             actions->doAction(QAccessibleActionInterface::pressAction());
             // The action's caller gets its answer first; the line plays right after.
             EXPECT_TRUE(t.audio.calls.empty());
             QCoreApplication::processEvents();
         }},
        {"Ctrl+Enter",
         [](PlayerTest& t, int line) {
             while (t.List()->currentRow() != line) {
                 QTest::keyClick(t.List(),
                                 line > t.List()->currentRow() ? Qt::Key_Down : Qt::Key_Up);
             }
             EXPECT_TRUE(t.audio.calls.empty());
             QTest::keyClick(t.List(), Qt::Key_Return, Qt::ControlModifier);
         }},
    };
    Run([&] {
        for (const auto& [name, play] : ways) {
            for (int line : {2, 1}) {
                audio.calls.clear();
                Click(IDC_PAUSE);  // paused: activating a line plays again
                audio.calls.clear();
                play(*this, line);
                EXPECT_EQ(audio.calls, (std::vector<std::string>{
                                           "HaltPlayback()",
                                           "StartPlayback(" + HandleText(pModule[line]) + ")"}))
                    << name << " " << line;
                EXPECT_EQ(List()->currentRow(), line) << name;
                EXPECT_EQ(Text(IDC_STATUS), "Playing Track: " + kThreeTracks[line].title) << name;
                EXPECT_EQ(Text(IDC_PAUSE), "Pause") << name;
                EXPECT_TRUE(bPlaying) << name;
            }
        }
        EXPECT_TRUE(ui.fileDialogs.empty());  // Ctrl+Enter is not Enter: Save stays shut
    });
}

// The events that announce a change are checked over AT-SPI (tests/e2e/accessibility.sh)
// and by what Orca says (tests/e2e/screen_reader.sh): the offscreen platform has no
// accessibility bridge, and Qt sends no event without one.
TEST_F(PlayerTest, TheStatusLineIsAStatusBarWhoseTextCanBeRead) {
    LoadCatalogue(kThreeTracks);
    Run([&] {
        DoubleClickLine(1);
        QAccessibleInterface* status = Accessible(Item(IDC_STATUS));
        EXPECT_EQ(status->role(), QAccessible::StatusBar);
        EXPECT_EQ(NameOf(status), "Playing Track: Battle");
        QAccessibleTextInterface* text = status->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->characterCount(), 21);
        EXPECT_EQ(text->text(0, text->characterCount()), "Playing Track: Battle");
        EXPECT_EQ(text->text(15, 99), "Battle");
    });
}

// The About box's memory row reads with its caption; the system menu's Close reads without
// the tab and the key that the menu draws after it.
TEST_F(PlayerTest, TheMemoryRowReadsWithItsCaptionAndMenuItemsWithoutTheirKey) {
    LoadCatalogue(kThreeTracks);
    Run([&] {
        std::string memory;
        std::string caption;
        std::vector<std::string> menuNames;
        WhenNested([&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAccessibleInterface* items = Accessible(menu);
            for (int i = 0; i < items->childCount(); ++i) {
                menuNames.push_back(NameOf(items->child(i)));
            }
            WhenNested([&] {
                QWidget* about = QApplication::activeModalWidget();
                for (QLabel* label : about->findChildren<QLabel*>()) {
                    if (label->text() == "Free Memory:") {
                        caption = NameOf(Accessible(label));
                    } else if (label->text().endsWith(" KB")) {
                        memory = NameOf(Accessible(label));
                    }
                }
                QTest::keyClick(about, Qt::Key_Escape);
            });
            ChooseMenuItem(ID_SYS_ABOUT);
        });
        QTest::keyClick(List(), Qt::Key_Space, Qt::AltModifier);
        EXPECT_TRUE(QRegularExpression("^Free Memory: [0-9]+ KB$")
                        .match(QString::fromStdString(memory))
                        .hasMatch())
            << memory;
        EXPECT_EQ(caption, "Free Memory:");
        EXPECT_NE(std::find(menuNames.begin(), menuNames.end(), "Close"), menuNames.end());
        for (const std::string& name : menuNames) {
            EXPECT_EQ(name.find('\t'), std::string::npos) << name;
        }
    });
}

}  // namespace
