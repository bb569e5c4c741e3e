// Notices through the tray icon alone: a click reaches the delegate with the
// notice it belongs to, and never one that was removed.
#include <gtest/gtest.h>

#include <QSystemTrayIcon>

#include "tray_notifier.h"

namespace vx {
namespace {

// Records each click as "identifier subtitle" and lets every notice be presented.
class ClickRecorder : public UserNotificationCenterDelegate {
  public:
    void userNotificationCenterDidActivateNotification(const UserNotification& n) override {
        clicked.push_back(n.identifier + " " + n.subtitle);
    }
    bool userNotificationCenterShouldPresentNotification(const UserNotification&) override {
        return true;
    }
    std::vector<std::string> clicked;
};

// The identifier stays empty here; deliver fills it in on the notice it is handed.
UserNotification notice(const std::string& subtitle) {
    UserNotification n;
    n.title = "Vorlix";
    n.subtitle = subtitle;
    return n;
}

class TrayNotifierTest : public ::testing::Test {
  protected:
    TrayNotifierTest() {
        notifier.setDelegate(&delegate);
        notifier.setStatusIcon(&icon);
    }

    // Returns the notice after delivery, carrying the identifier that remove and the recorded
    // clicks are compared with.
    UserNotification deliver(const std::string& subtitle) {
        UserNotification n = notice(subtitle);
        notifier.deliver(n);
        return n;
    }
    void click() { emit icon.messageClicked(); }

    // The icon is declared first, so it is destroyed after the notifier that listens to it.
    QSystemTrayIcon icon;
    ClickRecorder delegate;
    TrayNotifier notifier;
};

// Only the latest notice answers a click, and once it is removed the next click reaches the
// delegate no more.
TEST_F(TrayNotifierTest, AClickActsOnTheLatestNoticeOnce) {
    const UserNotification first = deliver("Failed");
    const UserNotification second = deliver("Succeeded");
    EXPECT_NE(first.identifier, second.identifier);
    EXPECT_FALSE(second.identifier.empty());

    click();
    ASSERT_EQ(delegate.clicked, std::vector<std::string>{second.identifier + " Succeeded"});
    // The delegate removes what it acted on, as the controller does.
    notifier.remove(second);
    click();
    EXPECT_EQ(delegate.clicked.size(), 1u);
}

TEST_F(TrayNotifierTest, RemovingAnEarlierNoticeLeavesTheLatestClickable) {
    const UserNotification first = deliver("Failed");
    const UserNotification second = deliver("Succeeded");
    notifier.remove(first);
    click();
    EXPECT_EQ(delegate.clicked, std::vector<std::string>{second.identifier + " Succeeded"});
}

// After the icon is swapped, the old icon's clicks are dropped and only the new one's reach the
// delegate.
TEST_F(TrayNotifierTest, ClicksOfAnIconNoLongerUsedAreIgnored) {
    deliver("Succeeded");
    QSystemTrayIcon next;
    notifier.setStatusIcon(&next);
    click();
    EXPECT_TRUE(delegate.clicked.empty());
    emit next.messageClicked();
    EXPECT_EQ(delegate.clicked.size(), 1u);
}

// Delivery works with no icon set, and a second delivery after the icon's scope has ended must not
// touch it or produce a click.
TEST(TrayNotifier, DeliversWithoutAnIconAndOutlivesItsIcon) {
    ClickRecorder delegate;
    TrayNotifier notifier;
    notifier.setDelegate(&delegate);
    UserNotification n = notice("Succeeded");
    notifier.deliver(n);  // no status item yet: nothing shown, nothing breaks
    EXPECT_FALSE(n.identifier.empty());
    {
        QSystemTrayIcon icon;
        notifier.setStatusIcon(&icon);
    }
    notifier.deliver(n);
    EXPECT_TRUE(delegate.clicked.empty());
}

}  // namespace
}  // namespace vx
