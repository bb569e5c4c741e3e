#include "single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalSocket>

#include "log.h"

namespace vx {
namespace {

constexpr int kAnswerWaitMs = 3000;
const QByteArray kShowRequest = "show\n";
const QByteArray kShownAnswer = "shown\n";
const QByteArray kRunningAnswer = "running\n";

// A folder of this user's, not a link, that nobody else may enter.
bool privateFolder(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool isZombie(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
    // "PID (NAME) STATE ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "Z";
}

}  // namespace

QString monitorRuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (privateFolder(runtime)) return runtime;
    const QString own = QDir::tempPath() + "/VXMonitor-" + QString::number(::getuid());
    // Made with no rights for others; one that exists must already be so.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (privateFolder(own)) return own;
    qCWarning(lcMonitor).noquote() << "no private runtime folder: more than one monitor may run";
    return {};
}

SingleInstance::SingleInstance(const QString& folder) : folder_(folder) {
    if (folder_.isEmpty()) return;
    lock_ = std::make_unique<QLockFile>(folder_ + "/VXMonitor.lock");
    // Only a lock whose process is gone is stale, however old.
    lock_->setStaleLockTime(0);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                if (!client->canReadLine()) return;
                if (client->readLine() == kShowRequest) {
                    qCInfo(lcMonitor) << "asked to show itself by a later start";
                    const bool shown = showRequested_ && showRequested_();
                    client->write(shown ? kShownAnswer : kRunningAnswer);
                }
                client->disconnectFromServer();
            });
        }
    });
}

SingleInstance::~SingleInstance() {
    server_.close();
}

bool SingleInstance::claim() {
    if (!lock_) return true;
    // A monitor that ended but was never reaped still holds its process ID.
    if (!lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError &&
        isZombie(runningPid()))
        lock_->removeStaleLockFile();
    if (!lock_->isLocked() && !lock_->tryLock(0)) {
        // Held by a live monitor; anything else (an unwritable folder) does
        // not keep this one from running.
        return lock_->error() != QLockFile::LockFailedError;
    }
    const QString socket = folder_ + "/VXMonitor.socket";
    // Left by a monitor that ended without closing it: the lock is ours now.
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket))
        qCWarning(lcMonitor).noquote()
            << "not listening for later starts:" << server_.errorString();
    return true;
}

ShowAnswer SingleInstance::askRunningMonitorToShow() {
    if (folder_.isEmpty()) return ShowAnswer::None;
    QLocalSocket socket;
    socket.connectToServer(folder_ + "/VXMonitor.socket");
    if (!socket.waitForConnected(kAnswerWaitMs)) return ShowAnswer::None;
    socket.write(kShowRequest);
    if (!socket.waitForBytesWritten(kAnswerWaitMs)) return ShowAnswer::None;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(kAnswerWaitMs)) return ShowAnswer::None;
    }
    const QByteArray answer = socket.readLine();
    if (answer == kShownAnswer) return ShowAnswer::MenuShown;
    if (answer == kRunningAnswer) return ShowAnswer::Running;
    return ShowAnswer::None;
}

QString laterStartMessage(qint64 runningPid, ShowAnswer answer) {
    const char* what = answer == ShowAnswer::MenuShown ? "it shows its menu"
                       : answer == ShowAnswer::Running ? "its menu opens from its icon in the panel"
                                                       : "it did not answer";
    return QString("VXMonitor: already running for this user (process %1); %2")
        .arg(runningPid)
        .arg(what);
}

qint64 SingleInstance::runningPid() const {
    qint64 pid = 0;
    if (lock_) lock_->getLockInfo(&pid, nullptr, nullptr);
    return pid;
}

}  // namespace vx
