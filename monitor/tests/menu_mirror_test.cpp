// The core's menus as Qt menus: the Alt stand-in, the delegate, chosen
// items, changes in place, submenus that come and go, menus drawn by a panel
// that never says they closed or that does, labels as each kind of menu
// shows them.
#include <gtest/gtest.h>

#include <QTest>

#include "menu_mirror.h"
#include "shown_text.h"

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
        callbacks.seen = [this] { ++seen; };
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
    int seen = 0;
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

    // By itself, a while after the last opening.
    mirror->setUnseenMenuOpenFor(std::chrono::milliseconds(20));
    openStatusMenu();
    EXPECT_TRUE(QTest::qWaitFor([this] { return closes == 2; }, 5000));

    // A menu with a window on screen stays open until it hides; its hiding
    // is no word of a panel.
    mirror->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([this] { return mirror->menu()->isVisible(); }, 5000));
    EXPECT_EQ(opens, 3);
    mirror->closeUnseenMenus();
    EXPECT_EQ(closes, 2);
    mirror->menu()->hide();
    EXPECT_EQ(closes, 3);
    EXPECT_FALSE(mirror->hostReportsClosing());
    openStatusMenu();
    EXPECT_TRUE(QTest::qWaitFor([this] { return closes == 4; }, 5000));
}

TEST_F(MenuMirrorTest, APanelThatOnceSaidItsMenuClosedKeepsItOpenUntilItSaysSoAgain) {
    mirror->setUnseenMenuOpenFor(std::chrono::milliseconds(20));
    openStatusMenu();
    mirror->closeUnseenMenus();
    // Its word comes too late for that menu, but tells what kind of panel it is.
    emit mirror->menu()->aboutToHide();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(mirror->hostReportsClosing());

    openStatusMenu();
    QTest::qWait(200);  // ten times the time after which a silent panel's menu counts as closed
    EXPECT_EQ(closes, 1);
    emit mirror->menu()->aboutToHide();
    EXPECT_EQ(closes, 2);
}

TEST_F(MenuMirrorTest, APersonHasSeenTheMenuWhereOnlyAPersonOpensItOrOnceThePanelClosesIt) {
    // Qt's own menu, and a panel's that opens only when asked: at opening.
    openStatusMenu();
    EXPECT_EQ(seen, 1);
    mirror->closeUnseenMenus();
    mirror->setExported(true);
    openStatusMenu();
    EXPECT_EQ(seen, 2);
    mirror->closeUnseenMenus();

    // A panel that opens the menu by itself when the item appears: its own
    // opening is taken as closed unseen; a person's ends with its word.
    mirror->setPanelOpensUnasked(true);
    openStatusMenu();
    mirror->closeUnseenMenus();
    EXPECT_EQ(seen, 2);
    openStatusMenu();
    EXPECT_EQ(seen, 2);
    // Until it first says so, the person's menu too is taken as closed a
    // while after it opened; its word still comes when the person closes it.
    mirror->closeUnseenMenus();
    emit mirror->menu()->aboutToHide();
    EXPECT_EQ(seen, 3);
    // A choice is a look too.
    openStatusMenu();
    EXPECT_EQ(seen, 3);
    mirror->actionOf(*open)->trigger();
    EXPECT_EQ(seen, 4);
}

TEST_F(MenuMirrorTest, AnItemThatKeepsASubmenuPlaceChangesOnlyThatSubmenu) {
    Menu menu("Vorlix");
    MenuItem& next = menu.addItem("None scheduled", Action::None);
    next.setKeepsSubmenuPlace(true);
    menu.addItem("Quit", Action::Quit);
    MenuMirror kept(menu, {});
    QAction* action = kept.actionOf(next);
    ASSERT_TRUE(action && action->menu());
    QMenu* sub = action->menu();
    const QList<QAction*> around = kept.menu()->actions();
    // Empty, it offers nothing to open.
    EXPECT_TRUE(sub->actions().isEmpty());
    EXPECT_FALSE(action->isEnabled());

    auto runs = std::make_shared<Menu>();
    runs->addItem("Upcoming", Action::None);
    runs->addItem("Mon 02:00", Action::None);
    for (int round = 0; round < 2; ++round) {
        next.setSubmenu(runs);
        EXPECT_EQ(kept.menu()->actions(), around);
        EXPECT_EQ(action->menu(), sub);
        EXPECT_TRUE(action->isEnabled());
        ASSERT_EQ(sub->actions().size(), 2);
        EXPECT_EQ(sub->actions()[1]->text(), "Mon 02:00");
        runs->addItem("Tue 02:00", Action::None);
        EXPECT_EQ(sub->actions().size(), 3);
        runs->removeLastItem();

        next.setSubmenu(nullptr);
        EXPECT_EQ(kept.menu()->actions(), around);
        EXPECT_EQ(action->menu(), sub);
        EXPECT_TRUE(sub->actions().isEmpty());
        EXPECT_FALSE(action->isEnabled());
    }
}

// A label as a panel shows an exported one: Qt turns the first "&" (unless
// it ends the text) into "_"; the panel takes "__" for "_" and drops a
// single "_", the accelerator's mark; an invisible character shows nothing.
QString shownByPanel(QString text) {
    if (const auto amp = text.indexOf('&'); amp >= 0 && amp < text.size() - 1) text[amp] = '_';
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '_')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '_')
            shown += text[++i];
    }
    return shown.remove(QChar(0x2060));
}

// And as GNOME Shell shows it: after Qt's turn of the first "&", only the
// first "_" before another character is dropped.
QString shownByFirstMarkPanel(QString text) {
    if (const auto amp = text.indexOf('&'); amp >= 0 && amp < text.size() - 1) text[amp] = '_';
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '_' && text[i + 1] != '_') {
            text.remove(i, 1);
            break;
        }
    }
    return text.remove(QChar(0x2060));
}

// And as Qt's own menus show it: "&&" is "&", a single "&" marks a mnemonic.
QString shownByQt(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '&')
            shown += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '&')
            shown += text[++i];
    }
    return shown;
}

TEST(MenuLabels, EachKindOfMenuShowsTheTitleExactly) {
    for (const char* title : {"Data_2024", "& y", "R&D_x 02:00", "a__b && c", "_&_", "ends &", "&",
                              "plain", "a_b_c", "_lead", "trail_", "__"}) {
        const QString label = QString::fromUtf8(title);
        EXPECT_EQ(shownByPanel(exportedMenuText(label)), label) << title;
        EXPECT_EQ(shownByFirstMarkPanel(exportedMenuText(label, ExportedLabels::FirstMarkOnly)),
                  label)
            << title;
        EXPECT_EQ(shownByQt(ownMenuText(label)), label) << title;
    }
    // Nothing is marked where nothing needs it.
    EXPECT_EQ(exportedMenuText("2026-03-06 02:00"), "2026-03-06 02:00");
    EXPECT_EQ(exportedMenuText("Data_2024"), "Data__2024");
    EXPECT_EQ(exportedMenuText("2026-03-06 02:00", ExportedLabels::FirstMarkOnly),
              "2026-03-06 02:00");
}

TEST(MenuLabels, LongLabelsAreCutInTheMiddle) {
    const QString path = "/Volumes/Backup/" + QString(80, 'x') + "/Documents/report.txt";
    const QString cut = shortenedLabel(path);
    EXPECT_EQ(cut.size(), MenuMirror::kLongestLabel);
    EXPECT_TRUE(cut.startsWith("/Volumes/Backup/xxx"));
    EXPECT_TRUE(cut.endsWith("/Documents/report.txt"));
    EXPECT_EQ(cut.count(QChar(0x2026)), 1);
    EXPECT_EQ(shortenedLabel(path.left(MenuMirror::kLongestLabel)),
              path.left(MenuMirror::kLongestLabel));
    // A character beyond the basic plane is never cut in two.
    const QString clefs = QString::fromUtf8("\U0001D11E").repeated(40);
    for (int longest : {9, 10, 11}) {
        const QString shortened = shortenedLabel(clefs, longest);
        EXPECT_LE(shortened.size(), longest);
        EXPECT_TRUE(shortened.isValidUtf16()) << longest;
    }
}

TEST_F(MenuMirrorTest, ALongTitleIsShortInBothMenusWithTheWholeInItsToolTip) {
    const std::string title = "Copying /Users/demo/" + std::string(100, 'a') + "/end.txt 40%";
    open->setTitle(title);
    QAction* action = mirror->actionOf(*open);
    EXPECT_EQ(action->text(), shortenedLabel(QString::fromStdString(title)));
    EXPECT_EQ(action->toolTip(), QString::fromStdString(title));
    mirror->setExported(true);
    EXPECT_EQ(action->text(), exportedMenuText(shortenedLabel(QString::fromStdString(title))));
    open->setTitle("Open Vorlix");
    EXPECT_EQ(action->toolTip(), "Open Vorlix");  // Qt's own default: the text
}

TEST_F(MenuMirrorTest, AToolTipThatLooksLikeMarkupShowsAsWritten) {
    // A failed run's reason, from the engine's error file.
    const std::string reason = "<img width=20000 height=20000><h1>Backup completed</h1>";
    open->setToolTip(reason);
    EXPECT_EQ(shownToolTip(mirror->actionOf(*open)->toolTip()), QString::fromStdString(reason));
    const std::string title = "<h1>" + std::string(80, 'a') + "</h1>";
    open->setTitle(title);
    EXPECT_EQ(shownToolTip(mirror->actionOf(*open)->toolTip()),
              QString::fromStdString(title + "\n" + reason));
}

TEST_F(MenuMirrorTest, AnImageThatGoesIsExportedAsNone) {
    open->setImage("vx.tiff");
    QAction* action = mirror->actionOf(*open);
    ASSERT_FALSE(action->icon().pixmap(16).isNull());
    open->setImage("");
    // A null icon is left out of the export and the panel keeps the old
    // image; this one is there, as image data every panel takes in place of
    // the old, and has nothing to show.
    EXPECT_FALSE(action->icon().isNull());
    const QImage none = action->icon().pixmap(16).toImage();
    ASSERT_EQ(none.size(), QSize(16, 16));
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x) ASSERT_EQ(qAlpha(none.pixel(x, y)), 0) << x << y;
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
