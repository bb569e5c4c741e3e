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

RuntimePlaces RuntimePlaces::current() {
    return {qEnvironmentVariable("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_CACHE_HOME"),
            qEnvironmentVariable("HOME"), QDir::tempPath()};
}

QString monitorRuntimeFolder(const RuntimePlaces& places) {
    if (privateFolder(places.runtime)) return places.runtime;
    // Under the home folder no other user can take the name first, so every
    // start of this user finds the same folder there.
    const QString cache = QDir::isAbsolutePath(places.cacheHome) ? places.cacheHome
                          : QDir::isAbsolutePath(places.home)    ? places.home + "/.cache"
                                                                 : QString();
    if (!cache.isEmpty()) {
        // The cache folder's own rights are the user's to choose; what is
        // made here is for them alone.
        QDir().mkpath(cache);
        const QString own = cache + "/VXMonitor";
        ::mkdir(QFile::encodeName(own).constData(), 0700);
        if (privateFolder(own)) return own;
    }
    const QString own = places.temp + "/VXMonitor-" + QString::number(::getuid());
    // Made with no rights for others; one that exists must already be so.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (privateFolder(own)) return own;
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

SingleInstance::Claim SingleInstance::claim() {
    if (!lock_) {
        failure_ =
            "no private folder for its lock: $XDG_RUNTIME_DIR is not one, and neither "
            "the cache folder in the home folder nor the temporary folder gave one";
        return Claim::Unavailable;
    }
    // A monitor that ended but was never reaped still holds its process ID.
    if (!lock_->tryLock(0) && lock_->error() == QLockFile::LockFailedError &&
        isZombie(runningPid()))
        lock_->removeStaleLockFile();
    if (!lock_->isLocked() && !lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) return Claim::HeldByOther;
        // Without the lock a second monitor could not tell that this one runs.
        failure_ = QString("its lock %1 could not be made (%2)")
                       .arg(folder_ + "/VXMonitor.lock",
                            lock_->error() == QLockFile::PermissionError ? "permission denied"
                                                                         : "an unknown error");
        return Claim::Unavailable;
    }
    const QString socket = folder_ + "/VXMonitor.socket";
    // Left by a monitor that ended without closing it: the lock is ours now.
    QLocalServer::removeServer(socket);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(socket))
        qCWarning(lcMonitor).noquote()
            << "not listening for later starts:" << server_.errorString();
    return Claim::Claimed;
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
