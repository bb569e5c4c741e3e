// One monitor per user session. The first monitor holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later
// start finds the lock held, asks the running monitor to show itself through
// the socket, and ends. The socket is a plain Unix socket watched by the
// event loop: Qt's own local sockets live in its network library, which with
// the libraries it brings would hold more than a megabyte for this alone.
#pragma once

#include <QElapsedTimer>
#include <QLockFile>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vx {

// Where a monitor may keep its lock: $XDG_RUNTIME_DIR when it is a folder of
// this user's that only they can enter; otherwise "VXMonitor" in the user's
// cache folder (${XDG_CACHE_HOME:-$HOME/.cache}), made so, which no other user
// can create first; where the home folder cannot serve, "VXMonitor-UID" in
// the temporary folder, when it is this user's private folder or can be
// made one. Empty when none of them serves: then no lock can be had.
struct RuntimePlaces {
    QString runtime;    // $XDG_RUNTIME_DIR
    QString cacheHome;  // $XDG_CACHE_HOME
    QString home;       // $HOME
    QString temp;       // the temporary folder
    // From the environment.
    static RuntimePlaces current();
};
QString monitorRuntimeFolder(const RuntimePlaces& places = RuntimePlaces::current());

// What the running monitor answered a later start.
enum class ShowAnswer {
    None,       // no answer within the wait
    MenuShown,  // it showed its menu
    Running,    // it runs, but could not show its menu (Wayland)
};

// The line a later start prints on standard error.
QString laterStartMessage(qint64 runningPid, ShowAnswer answer);

class SingleInstance {
  public:
    explicit SingleInstance(const QString& folder = monitorRuntimeFolder());
    ~SingleInstance();

    enum class Claim {
        Claimed,      // this is the first monitor: it holds the lock
        HeldByOther,  // a monitor runs already
        Unavailable,  // no lock can be had: failure() says why
    };
    // Takes the lock and listens for requests to show.
    Claim claim();
    // Why the lock could not be had.
    QString failure() const { return failure_; }
    // Asks the monitor that holds the lock to show itself, and waits a
    // bounded time for its answer.
    ShowAnswer askRunningMonitorToShow();
    // The process that holds the lock, 0 when unknown.
    qint64 runningPid() const;
    // Called when a later start asks this monitor to show itself; says
    // whether it showed its menu.
    void setShowRequested(std::function<bool()> handler) { showRequested_ = std::move(handler); }

  private:
    struct Client {
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray received;
        QElapsedTimer since;  // connected
    };
    void acceptClients();
    void readClient(int fd);
    void dropClient(int fd);

    QString folder_;
    QString failure_;
    std::unique_ptr<QLockFile> lock_;
    int listening_ = -1;
    std::string socketPath_;
    std::unique_ptr<QSocketNotifier> listener_;
    std::map<int, Client> clients_;
    std::function<bool()> showRequested_;
};

}  // namespace vx
