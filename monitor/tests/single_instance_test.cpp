// A later start asks the running monitor to show itself and says what it
// heard: on Wayland no program can pop up a menu without the focus, and the
// running monitor says so rather than claim it showed one.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstring>
#include <future>
#include <vector>

#include "single_instance.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

TEST(SingleInstance, ALaterStartHearsWhetherTheMenuWasShown) {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::Claimed);
    EXPECT_EQ(SingleInstance(folder.path()).claim(), SingleInstance::Claim::HeldByOther);
    for (const bool menuShown : {true, false}) {
        running.setShowRequested([menuShown] { return menuShown; });
        // The later start waits for the answer; this thread's event loop gives it.
        std::future<ShowAnswer> answer = std::async(std::launch::async, [&folder] {
            SingleInstance later(folder.path());
            return later.askRunningMonitorToShow();
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&answer] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
        EXPECT_EQ(answer.get(), menuShown ? ShowAnswer::MenuShown : ShowAnswer::Running);
    }
}

// Connections that never ask hold the running monitor's descriptors only for
// a moment: a later start still hears an answer.
TEST(SingleInstance, SilentConnectionsDoNotKeepALaterStartWaiting) {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    ASSERT_EQ(running.claim(), SingleInstance::Claim::Claimed);
    running.setShowRequested([] { return true; });
    const QByteArray path = QFile::encodeName(folder.path() + "/VXMonitor.socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    std::vector<int> silent;
    for (int i = 0; i < 40; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        silent.push_back(fd);
        // The running one takes each connection from its queue as it comes.
        QCoreApplication::processEvents();
    }
    QTest::qWait(2500);
    std::future<ShowAnswer> answer = std::async(std::launch::async, [&folder] {
        return SingleInstance(folder.path()).askRunningMonitorToShow();
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&answer] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
    EXPECT_EQ(answer.get(), ShowAnswer::MenuShown);
    for (const int fd : silent) ::close(fd);
}

// Without a private $XDG_RUNTIME_DIR the lock goes where no other user can
// have made the folder first; never nowhere.
TEST(SingleInstance, TheLockFolderIsOneNoOtherUserCanHaveMade) {
    QTemporaryDir base;
    const QString uid = QString::number(::getuid());
    const QString home = base.path() + "/home", temp = base.path() + "/tmp";
    const QString runtime = base.path() + "/runtime", openRuntime = base.path() + "/open";
    for (const QString& folder : {home, temp, runtime, openRuntime})
        ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(QFile::encodeName(openRuntime).constData(), 0755);
    // Another user got there first: as root a folder of theirs; otherwise a
    // link to a folder of root's, which is no more this user's own.
    const QString taken = temp + "/VXMonitor-" + uid;
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkdir(taken));
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
        ::chmod(QFile::encodeName(taken).constData(), 0700);
    } else {
        ASSERT_TRUE(QFile::link("/", taken));
    }
    const QString freeTemp = base.path() + "/freetmp";
    ASSERT_TRUE(QDir().mkpath(freeTemp));

    struct Case {
        const char* name;
        RuntimePlaces places;
        QString folder;
    };
    const Case cases[] = {
        {"privateRuntime", {runtime, {}, home, temp}, runtime},
        {"openRuntimeAndTakenTemp", {openRuntime, {}, home, temp}, home + "/.cache/VXMonitor"},
        {"noRuntimeAndTakenTemp", {{}, {}, home, temp}, home + "/.cache/VXMonitor"},
        {"cacheHome", {{}, base.path() + "/cache", home, temp}, base.path() + "/cache/VXMonitor"},
        {"noHomeFreeTemp", {{}, {}, {}, freeTemp}, freeTemp + "/VXMonitor-" + uid},
        {"noHomeTakenTemp", {{}, {}, {}, temp}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(monitorRuntimeFolder(c.places), c.folder);
        if (c.folder.isEmpty()) continue;
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(c.folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(st.st_uid, ::getuid());
    }

    // The home folder's cache taken by a link: the temporary folder serves.
    const QString linkedHome = base.path() + "/linked";
    ASSERT_TRUE(QDir().mkpath(linkedHome + "/.cache"));
    ASSERT_TRUE(QFile::link(runtime, linkedHome + "/.cache/VXMonitor"));
    EXPECT_EQ(monitorRuntimeFolder({{}, {}, linkedHome, freeTemp}), freeTemp + "/VXMonitor-" + uid);

    // With no folder at all, no monitor starts, rather than one without a lock.
    SingleInstance nowhere(QString{});
    EXPECT_EQ(nowhere.claim(), SingleInstance::Claim::Unavailable);
    EXPECT_FALSE(nowhere.failure().isEmpty());
}

TEST(SingleInstance, TheLaterStartSaysOnlyWhatHappened) {
    const QString prefix = "VXMonitor: already running for this user (process 42); ";
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::MenuShown), prefix + "it shows its menu");
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::Running),
              prefix + "its menu opens from its icon in the panel");
    EXPECT_EQ(laterStartMessage(42, ShowAnswer::None), prefix + "it did not answer");
}

}  // namespace
}  // namespace vx
