// One monitor per user session. The first monitor holds a lock file in the
// user's runtime folder and listens on a local socket beside it; a later
// start finds the lock held, asks the running monitor to show itself through
// the socket, and ends.
#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace vx {

// $XDG_RUNTIME_DIR when it is a folder of this user's that only they can
// enter; otherwise a folder of that kind made for the monitor in the
// temporary folder. Empty when neither can be had.
QString monitorRuntimeFolder();

class SingleInstance {
  public:
    explicit SingleInstance(const QString& folder = monitorRuntimeFolder());
    ~SingleInstance();

    // Takes the lock and listens for requests to show. False when another
    // monitor holds it. Without a runtime folder every start counts as the first.
    bool claim();
    // Asks the monitor that holds the lock to show itself; whether it said
    // it did, within a bounded wait.
    bool askRunningMonitorToShow();
    // The process that holds the lock, 0 when unknown.
    qint64 runningPid() const;
    // Called when a later start asks this monitor to show itself.
    void setShowRequested(std::function<void()> handler) { showRequested_ = std::move(handler); }

  private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::function<void()> showRequested_;
};

}  // namespace vx
