// The core's menus as Qt menus: the Alt stand-in, the delegate, chosen
// items, changes in place, submenus that come and go, and menus drawn by a
// panel that never says they closed.
#include <gtest/gtest.h>

#include <QTest>

#include "menu_mirror.h"

namespace vx {
namespace {

class RecordingDelegate : public MenuDelegate {
  public:
    void menuNeedsUpdate(Menu* menu) override { events.push_back("open " + menu->title()); }
    void menuDidClose(Menu* menu) override { events.push_back("close " + menu->title()); }
    std::vector<std::string> events;
};

class MenuMirrorTest : public ::testing::Test {
  protected:
    MenuMirrorTest() {
        open = &model.addItem("Open Vorlix", Action::OpenVX);
        assistant = &model.addItem("Assistant", Action::ShowPrivacyAssistant, 12);
        assistant->setAlternate(true);
        assistant->setKeyEquivalentModifierMask(kOptionKeyMask);
        model.addItem("Quit", Action::Quit);
        doNotDisturb = &model.addItem("Do Not Disturb", Action::DoNotDisturb, 13);
        MenuCallbacks callbacks;
        callbacks.chosen = [this](MenuItem& item) {
            chosen.push_back(item.title());
            if (onChosen) onChosen(item);
        };
        callbacks.optionKeyHeld = [this] { return altHeld; };
        callbacks.willOpen = [this](Menu*) { ++opens; };
        callbacks.didClose = [this](Menu*) { ++closes; };
        mirror = std::make_unique<MenuMirror>(model, callbacks);
    }

    void openStatusMenu() { emit mirror->menu()->aboutToShow(); }
    bool shown(const MenuItem& item) const { return mirror->actionOf(item)->isVisible(); }

    Menu model{"Vorlix"};
    MenuItem* open = nullptr;
    MenuItem* assistant = nullptr;
    MenuItem* doNotDisturb = nullptr;
    bool altHeld = false;
    int opens = 0;
    int closes = 0;
    std::vector<std::string> chosen;
    std::function<void(MenuItem&)> onChosen;
    std::unique_ptr<MenuMirror> mirror;
};

TEST_F(MenuMirrorTest, TheAlternateStandsInForTheItemAboveWhileAltIsHeldAsTheMenuOpens) {
    struct Case {
        bool altHeld, alternateHidden;
        bool openShown, assistantShown;
    };
    for (const Case& c : {Case{false, false, true, false}, Case{true, false, false, true},
                          Case{true, true, true, false}, Case{false, true, true, false}}) {
        altHeld = c.altHeld;
        assistant->setHidden(c.alternateHidden);
        openStatusMenu();
        EXPECT_EQ(shown(*open), c.openShown) << c.altHeld << c.alternateHidden;
        EXPECT_EQ(shown(*assistant), c.assistantShown) << c.altHeld << c.alternateHidden;
    }
    // Alt let go while the menu is open changes nothing until it opens again.
    altHeld = true;
    assistant->setHidden(false);
    openStatusMenu();
    altHeld = false;
    assistant->setTitle("Assistant…");
    EXPECT_TRUE(shown(*assistant));
    EXPECT_FALSE(shown(*open));
}

TEST_F(MenuMirrorTest, TheDelegateIsToldAndChosenItemsAreReported) {
    RecordingDelegate delegate;
    model.setDelegate(&delegate);
    openStatusMenu();
    emit mirror->menu()->aboutToHide();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open Vorlix", "close Vorlix"}));

    mirror->actionOf(*open)->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"Open Vorlix"});
}

TEST_F(MenuMirrorTest, ACheckableItemShowsTheModelsStateAfterItIsChosen) {
    QAction* action = mirror->actionOf(*doNotDisturb);
    ASSERT_TRUE(action && action->isCheckable());
    // The choice changes nothing in the model (no period could start).
    action->trigger();
    EXPECT_FALSE(action->isChecked());
    onChosen = [](MenuItem& item) { item.setState(ItemState::On); };
    action->trigger();
    EXPECT_TRUE(action->isChecked());
}

TEST_F(MenuMirrorTest, OnlyWhatChangedIsTouchedAndASubmenuThatComesOrGoesGetsANewAction) {
    auto runs = std::make_shared<Menu>();
    runs->addItem("Upcoming", Action::None);
    runs->addSeparator();
    runs->addItem("Mon 02:00", Action::None);
    QAction* plain = mirror->actionOf(*open);
    open->setSubmenu(runs);
    // A new action in the same place, with its submenu from the start.
    QAction* withRuns = mirror->actionOf(*open);
    ASSERT_NE(withRuns, plain);
    ASSERT_TRUE(withRuns->menu());
    EXPECT_EQ(mirror->menu()->actions().indexOf(withRuns), 0);
    EXPECT_FALSE(mirror->menu()->actions().contains(plain));

    QMenu* sub = withRuns->menu();
    const QList<QAction*> before = sub->actions();
    int headerChanges = 0;
    QObject::connect(before[0], &QAction::changed, [&headerChanges] { ++headerChanges; });
    runs->items()[2]->setTitle("Tue 02:00");
    runs->addItem("Wed 02:00", Action::None);
    ASSERT_EQ(sub->actions().size(), 4);
    EXPECT_EQ(sub->actions().mid(0, 3), before);
    EXPECT_EQ(sub->actions()[2]->text(), "Tue 02:00");
    EXPECT_EQ(sub->actions()[3]->text(), "Wed 02:00");
    runs->removeLastItem();
    runs->removeLastItem();
    EXPECT_EQ(sub->actions(), before.mid(0, 2));
    EXPECT_EQ(headerChanges, 0);
    EXPECT_EQ(mirror->actionOf(*open), withRuns);

    open->setSubmenu(nullptr);
    QAction* without = mirror->actionOf(*open);
    ASSERT_NE(without, withRuns);
    EXPECT_EQ(without->menu(), nullptr);
    EXPECT_EQ(without->text(), "Open Vorlix");
    EXPECT_EQ(mirror->menu()->actions().indexOf(without), 0);
    // Chosen, the new action still reports its item.
    without->trigger();
    EXPECT_EQ(chosen, std::vector<std::string>{"Open Vorlix"});
}

TEST_F(MenuMirrorTest, AMenuThePanelDrawsIsTakenAsClosedAWhileAfterItLastOpened) {
    RecordingDelegate delegate;
    model.setDelegate(&delegate);
    // A panel that asks again before the menu has closed.
    openStatusMenu();
    openStatusMenu();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"open Vorlix", "open Vorlix"}));
    mirror->closeUnseenMenus();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(delegate.events.back(), "close Vorlix");
    // The panel's own word that it closed comes too late and changes nothing.
    emit mirror->menu()->aboutToHide();
    EXPECT_EQ(closes, 1);

    // By itself, a while after the last opening.
    mirror->setUnseenMenuOpenFor(std::chrono::milliseconds(20));
    openStatusMenu();
    EXPECT_TRUE(QTest::qWaitFor([this] { return closes == 2; }, 5000));

    // A menu with a window on screen stays open until it hides.
    mirror->menu()->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mirror->menu()->isVisible(); }, 5000));
    EXPECT_EQ(opens, 3);
    mirror->closeUnseenMenus();
    EXPECT_EQ(closes, 2);
    mirror->menu()->hide();
    EXPECT_EQ(closes, 3);
}

TEST_F(MenuMirrorTest, AnOpenSubmenuThatGoesAwayIsClosedFirst) {
    auto runs = std::make_shared<Menu>();
    runs->addItem("Mon 02:00", Action::None);
    open->setSubmenu(runs);
    emit mirror->actionOf(*open)->menu()->aboutToShow();
    EXPECT_EQ(opens, 1);
    open->setSubmenu(nullptr);
    EXPECT_EQ(closes, 1);
}

TEST_F(MenuMirrorTest, AlternatesShownPlainlyWhereAltCannotBeRead) {
    mirror->setAlternatesShownPlainly(true);
    altHeld = true;
    openStatusMenu();
    EXPECT_TRUE(shown(*open));
    EXPECT_TRUE(shown(*assistant));
    assistant->setHidden(true);
    EXPECT_TRUE(shown(*open));
    EXPECT_FALSE(shown(*assistant));
}

}  // namespace
}  // namespace vx
