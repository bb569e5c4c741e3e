// The privacy assistant: when it shows, where, and what its buttons do.
#include <unistd.h>

#include <filesystem>

#include "monitor_fixture.h"

namespace vx::test {
namespace {

class PrivacyAssistantTest : public MonitorTest {
  protected:
    FakeAssistantWindow& window() const { return *platform.assistant; }
    // Events of the assistant's showing, in order.
    std::vector<std::string> showing() const {
        std::vector<std::string> found;
        for (const auto& e : platform.events)
            if (e == "beep" || e == "assistant-shown" || e == "activate") found.push_back(e);
        return found;
    }
};

TEST_F(PrivacyAssistantTest, ARequestShowsTheWindowOnceAtTheTopRight) {
    launch();
    engine.writeAccessRequest();
    platform.advance(2s);
    EXPECT_TRUE(controller->needFullDiskAccess);
    EXPECT_TRUE(controller->privacyAssistantVisible);
    EXPECT_EQ(showing(), (std::vector<std::string>{"beep", "assistant-shown", "activate"}));
    EXPECT_EQ(window().frame().origin.x, 1280 - 480);
    EXPECT_EQ(window().frame().origin.y, 32);

    window().setFrameOrigin({10, 10});  // the user moves it
    platform.advance(10s);
    EXPECT_EQ(window().timesShown, 1);
    EXPECT_EQ(window().frame().origin.x, 10);
}

TEST_F(PrivacyAssistantTest, PlacementFollowsTheScreensVisibleArea) {
    struct Case {
        Rect visible;
        Point origin;
    };
    for (const Case& c : {Case{{{0, 32}, {1280, 768}}, {800, 32}},
                          Case{{{1920, 0}, {1024, 740}}, {2464, 0}}, Case{{}, {-480, 0}}}) {
        platform.visibleFrame = c.visible;
        engine.writeAccessRequest();
        launch();
        EXPECT_EQ(window().frame().origin.x, c.origin.x);
        EXPECT_EQ(window().frame().origin.y, c.origin.y);
    }
}

TEST_F(PrivacyAssistantTest, ARequestDuringARunWaitsForItsEnd) {
    launch();
    engine.startRun("daily");
    platform.advance(2s);
    engine.writeAccessRequest();
    platform.advance(10s);
    EXPECT_EQ(window().timesShown, 0);
    engine.finishRun("daily", vxsim::Outcome::Success, 1772701620);
    platform.advance(2s);
    EXPECT_EQ(window().timesShown, 1);
}

TEST_F(PrivacyAssistantTest, StepButtonsSetTheirPictureThenAct) {
    struct Case {
        void (VXMController::*button)(void*);
        const char* picture;
        std::string event;
    };
    launch();
    const std::string rsync = paths.paneTool("rsync");
    for (const Case& c :
         {Case{&VXMController::showSecPrivPrefs, "full_disk_access_2",
               "url x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"},
          Case{&VXMController::showCron, "full_disk_access_4", "reveal /usr/sbin/cron"},
          Case{&VXMController::showRsync, "full_disk_access_6", "reveal " + rsync},
          Case{&VXMController::showSystemPreferences, "full_disk_access_8",
               "reveal /Applications/System Preferences.app"}}) {
        window().image = "before";
        (controller.get()->*c.button)(nullptr);
        EXPECT_EQ(window().image, c.picture);
        EXPECT_EQ(platform.events.back(), c.event);
    }
}

TEST_F(PrivacyAssistantTest, MoreInfoOpensTheHelpPageOnlyWhenOneIsSet) {
    // The link's title comes from the string table, in the user's language.
    platform.strings["MoreInfo"] = "Weitere Informationen";
    launch();
    const AttributedString& title = window().linkTitle;
    EXPECT_EQ(title.string, "Weitere Informationen");
    EXPECT_EQ(title.link, "Weitere Informationen");
    EXPECT_EQ(title.underlineStyle, UnderlineStyle::Single);
    EXPECT_EQ(title.font, FontRole::SystemStandard);
    EXPECT_EQ(title.foregroundColor.green, 0.5);
    EXPECT_EQ(title.foregroundColor.blue, 1.0);

    platform.events.clear();
    window().image = "unchanged";
    controller->openMoreInfoWebPage(nullptr);
    EXPECT_TRUE(platform.events.empty());
    platform.stringDefaults["MoreInfoURL"] = "https://help.example/full-disk-access";
    controller->openMoreInfoWebPage(nullptr);
    EXPECT_EQ(platform.events,
              std::vector<std::string>{"url https://help.example/full-disk-access"});
    EXPECT_EQ(window().image, "unchanged");
}

TEST_F(PrivacyAssistantTest, ClosingRemovesTheRequestAndOpensThePaneAndANewRequestShowsItAgain) {
    engine.writeAccessRequest();
    launch();
    ASSERT_TRUE(window().onScreen);
    platform.events.clear();
    controller->closePrivacyAssistant(nullptr);
    EXPECT_FALSE(exists(paths.accessRequest()));
    EXPECT_FALSE(window().onScreen);
    EXPECT_EQ(window().image, "full_disk_access_9");
    EXPECT_FALSE(controller->needFullDiskAccess);
    EXPECT_FALSE(controller->privacyAssistantVisible);
    EXPECT_EQ(platform.events,
              (std::vector<std::string>{"assistant-closed", "open " + paths.preferencePane()}));

    engine.writeAccessRequest();
    platform.advance(2s);
    EXPECT_TRUE(window().onScreen);
    EXPECT_EQ(window().image, "full_disk_access_9");  // showing does not reset the picture
}

TEST_F(PrivacyAssistantTest, ClosedByOtherMeansItStaysAwayUntilAskedForAgain) {
    engine.writeAccessRequest();
    launch();
    // Escape, or the window's close button.
    const auto dismiss = [this] {
        window().close();
        controller->sendAction(Action::PrivacyAssistantDismissed, nullptr);
    };
    dismiss();
    platform.advance(10s);
    EXPECT_EQ(window().timesShown, 1);
    EXPECT_FALSE(controller->privacyAssistantVisible);
    EXPECT_TRUE(exists(paths.accessRequest()));  // the engine's request stays

    // The menu command brings it back at the next idle tick.
    controller->showPrivacyAssistant(nullptr);
    platform.advance(2s);
    EXPECT_EQ(window().timesShown, 2);

    // Once the request is gone, a new one shows it by itself.
    dismiss();
    ::unlink(paths.accessRequest().c_str());
    platform.advance(2s);
    engine.writeAccessRequest();
    platform.advance(2s);
    EXPECT_EQ(window().timesShown, 3);
}

// Where Alt on a click is the window manager's, or cannot be read, the
// assistant is still reached from the menu: by an item of its own while the
// engine asks for access.
TEST_F(PrivacyAssistantTest, APlainMenuItemReachesTheAssistantWhileAccessIsAskedFor) {
    launch();
    MenuItem& plain = *controller->theMenu->itemWithTag(kAssistantTag);
    const MenuItem& alternate = *controller->theMenu->itemWithTag(kOptionAlternateTag);
    const auto openMenu = [this] { controller->menuNeedsUpdate(controller->theMenu.get()); };
    openMenu();
    EXPECT_TRUE(plain.isHidden());
    EXPECT_FALSE(alternate.isHidden());
    EXPECT_TRUE(alternate.isAlternate());

    // The engine asks; the idle tick shows the window and the item before
    // any menu opens. The user puts the window away with Escape.
    engine.writeAccessRequest();
    platform.advance(2s);
    EXPECT_FALSE(plain.isHidden());
    EXPECT_TRUE(plain.isEnabled());
    EXPECT_FALSE(plain.isAlternate());
    EXPECT_TRUE(alternate.isHidden());  // the same command is not offered twice
    window().close();
    controller->sendAction(Action::PrivacyAssistantDismissed, nullptr);
    platform.advance(10s);
    ASSERT_EQ(window().timesShown, 1);

    openMenu();
    EXPECT_FALSE(plain.isHidden());
    controller->performAction(plain);
    platform.advance(2s);
    EXPECT_EQ(window().timesShown, 2);

    // Done: the request is gone, and so is the item; Alt finds the assistant again.
    controller->closePrivacyAssistant(nullptr);
    openMenu();
    EXPECT_TRUE(plain.isHidden());
    EXPECT_FALSE(alternate.isHidden());
    EXPECT_TRUE(alternate.isAlternate());

    // A request made during a run shows the item at once, the window after the run.
    engine.startRun("daily");
    platform.advance(2s);
    engine.writeAccessRequest();
    openMenu();
    EXPECT_FALSE(plain.isHidden());
    EXPECT_TRUE(alternate.isHidden());
    EXPECT_EQ(window().timesShown, 2);
}

TEST_F(PrivacyAssistantTest, TheMenuCommandAsksForTheAssistantThroughTheRequest) {
    launch();
    controller->showPrivacyAssistant(nullptr);
    EXPECT_TRUE(exists(paths.accessRequest()));
    EXPECT_EQ(window().timesShown, 0);
    platform.advance(2s);
    EXPECT_EQ(window().timesShown, 1);

    // Without the work folder the request cannot be made.
    controller->closePrivacyAssistant(nullptr);
    std::filesystem::remove_all(paths.workFolder());
    controller->showPrivacyAssistant(nullptr);
    platform.advance(10s);
    EXPECT_EQ(window().timesShown, 1);
}

}  // namespace
}  // namespace vx::test
