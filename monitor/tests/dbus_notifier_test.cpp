// Notices through org.freedesktop.Notifications, against a notification
// server of the test's own on a private session bus: what the notifier asks
// the server to show, and which of the server's signals reach the delegate.
#include <gtest/gtest.h>
#include <signal.h>

#include <QtCore/qtestsupport_core.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dbus_notifier.h"
#include "log.h"

Q_LOGGING_CATEGORY(lcMonitor, "vx.monitor", QtWarningMsg)

namespace vx {
namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// One Notify call as the server received it.
struct Received {
    QString appName;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

class FakeServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    FakeServer(QDBusConnection bus, QStringList capabilities)
        : bus_(std::move(bus)), capabilities_(std::move(capabilities)) {
        bus_.registerObject(kPath, this, QDBusConnection::ExportAllSlots);
        bus_.registerService(kName);
    }
    ~FakeServer() override {
        bus_.unregisterService(kName);
        bus_.unregisterObject(kPath);
    }

    void emitSignal(const char* name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kName, name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }

    std::vector<Received> received;
    std::vector<uint> closed;
    int asked = 0;

  public slots:
    QStringList GetCapabilities() {
        ++asked;
        return capabilities_;
    }
    uint Notify(const QString& appName, uint, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int expireTimeout) {
        received.push_back({appName, appIcon, summary, body, actions, hints, expireTimeout});
        return static_cast<uint>(received.size()) + 40;
    }
    void CloseNotification(uint id) { closed.push_back(id); }

  private:
    QDBusConnection bus_;
    QStringList capabilities_;
};

class RecordingDelegate : public UserNotificationCenterDelegate {
  public:
    void userNotificationCenterDidActivateNotification(const UserNotification& n) override {
        clicked.push_back(n.subtitle);
    }
    bool userNotificationCenterShouldPresentNotification(const UserNotification&) override {
        return true;
    }
    std::vector<std::string> clicked;
};

class DBusNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus (dbus-daemon missing)";
    }
    void TearDown() override {
        notifier.reset();
        server.reset();
        QDBusConnection::disconnectFromBus("server");
    }

    // The server comes first, as on a desktop; the notifier asks it what it can.
    void start(const QStringList& capabilities) {
        server = std::make_unique<FakeServer>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server"), capabilities);
        notifier = std::make_unique<DBusNotifier>();
        notifier->setDelegate(&delegate);
        const bool answered = QTest::qWaitFor([this, capabilities] {
            return server->asked > 0 &&
                   notifier->canBeActedOn() == capabilities.contains("actions");
        });
        ASSERT_TRUE(answered);
    }

    UserNotification deliver(const std::string& subtitle, bool stays) {
        UserNotification n;
        n.title = "Vorlix";
        n.subtitle = subtitle;
        n.informativeText = "Open Vorlix to see the details.";
        n.actionButtonTitle = "Open Vorlix";
        n.defaultSound = true;
        n.staysUntilActedOn = stays;
        const std::size_t before = server->received.size();
        notifier->deliver(n);
        // The server's answer (its id) reaches the notifier before any
        // signal the server sends later: one connection keeps the order.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->received.size() > before; }));
        return n;
    }

    RecordingDelegate delegate;
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<DBusNotifier> notifier;
};

TEST_F(DBusNotifierTest, TheClickIsTheOnlyActionTitledAsTheButton) {
    start({"actions", "body"});
    deliver("Backup failed", true);
    deliver("Backup complete", false);
    ASSERT_EQ(server->received.size(), 2u);
    for (const Received& r : server->received) {
        EXPECT_EQ(r.appName, "Vorlix");
        EXPECT_EQ(r.appIcon, "com.corvanta.VXMonitor");
        EXPECT_EQ(r.hints.value("desktop-entry").toString(), "com.corvanta.VXMonitor");
        EXPECT_EQ(r.hints.value("sound-name").toString(), "message-new-instant");
        EXPECT_EQ(r.body, "Open Vorlix to see the details.");
        // One action: a server that draws the click as a button shows one
        // button, not the same title twice.
        EXPECT_EQ(r.actions, (QStringList{"default", "Open Vorlix"}));
    }
    const Received& failed = server->received[0];
    EXPECT_EQ(failed.summary, "Backup failed");
    EXPECT_EQ(failed.hints.value("urgency").toInt(), 2);
    EXPECT_EQ(failed.expireTimeout, 0);
    const Received& done = server->received[1];
    EXPECT_EQ(done.hints.value("urgency").toInt(), 1);
    EXPECT_EQ(done.expireTimeout, -1);
}

TEST_F(DBusNotifierTest, AServerWithoutActionsGetsNone) {
    start({"body"});
    EXPECT_FALSE(notifier->canBeActedOn());
    deliver("Backup failed", true);
    ASSERT_EQ(server->received.size(), 1u);
    EXPECT_TRUE(server->received[0].actions.isEmpty());
}

TEST_F(DBusNotifierTest, OnlyTheClickOnANoticeOfOursActsAndOnlyOnIt) {
    start({"actions"});
    const UserNotification failed = deliver("Backup failed", true);
    const UserNotification done = deliver("Backup complete", false);
    const auto invoked = [this](uint id, const QString& action) {
        server->emitSignal("ActionInvoked", {id, action});
    };
    invoked(99, "default");                                         // another program's notice
    invoked(41, "something");                                       // not an action we sent
    server->emitSignal("NotificationClosed", {uint(42), uint(2)});  // dismissed
    invoked(42, "default");
    invoked(41, "default");
    // The signals arrive in the order sent: once the last one is in, all are.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !delegate.clicked.empty(); }));
    EXPECT_EQ(delegate.clicked, std::vector<std::string>{"Backup failed"});

    // The controller removes what was clicked: the server is asked to close it.
    notifier->remove(failed);
    notifier->remove(done);             // already gone from the server
    deliver("Backup complete", false);  // comes after any close asked for
    EXPECT_EQ(server->closed, std::vector<uint>{41});
}

}  // namespace
}  // namespace vx

// A session bus of the test's own, so that no desktop's server answers.
int main(int argc, char** argv) {
    long long busPid = 0;
    if (FILE* bus = ::popen("dbus-daemon --session --fork --nosyslog --print-address=1 "
                            "--print-pid=1 2>/dev/null",
                            "r")) {
        char address[512] = {};
        if (std::fscanf(bus, "%511s %lld", address, &busPid) == 2)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::pclose(bus);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    if (busPid > 0) ::kill(static_cast<pid_t>(busPid), SIGTERM);
    return status;
}

#include "dbus_notifier_test.moc"
