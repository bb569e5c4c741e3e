// The core's menus as Qt menus: the Alt stand-in, the delegate, chosen
// items, and submenus replaced while they are open.
#include <gtest/gtest.h>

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
        mirror = std::make_unique<MenuMirror>(model, callbacks);
    }

    void openStatusMenu() { emit mirror->menu()->aboutToShow(); }
    bool shown(const MenuItem& item) const { return mirror->actionOf(item)->isVisible(); }

    Menu model{"Vorlix"};
    MenuItem* open = nullptr;
    MenuItem* assistant = nullptr;
    MenuItem* doNotDisturb = nullptr;
    bool altHeld = false;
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

TEST_F(MenuMirrorTest, ASubmenuReplacedWhileOpenStaysTheSameMenu) {
    const auto runs = [](std::vector<std::string> titles) {
        auto menu = std::make_shared<Menu>();
        menu->addItem("Upcoming", Action::None).setEnabled(false);
        menu->addSeparator();
        for (const auto& title : titles) menu->addItem(title, Action::None);
        return menu;
    };
    MenuItem& next = *open;
    next.setSubmenu(runs({"Mon 02:00", "Tue 02:00"}));
    QMenu* sub = mirror->actionOf(next)->menu();
    ASSERT_TRUE(sub);
    const QList<QAction*> before = sub->actions();

    next.setSubmenu(runs({"Tue 02:00", "Wed 02:00"}));  // same shape: the same actions
    EXPECT_EQ(mirror->actionOf(next)->menu(), sub);
    EXPECT_EQ(sub->actions(), before);
    EXPECT_EQ(sub->actions()[3]->text(), "Wed 02:00");

    next.setSubmenu(runs({"Tue 02:00"}));  // another shape: the same menu, new contents
    EXPECT_EQ(mirror->actionOf(next)->menu(), sub);
    ASSERT_EQ(sub->actions().size(), 3);
    EXPECT_EQ(sub->actions()[2]->text(), "Tue 02:00");

    next.setSubmenu(nullptr);
    EXPECT_EQ(mirror->actionOf(next)->menu(), nullptr);
}

}  // namespace
}  // namespace vx
