#include "single_instance.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <string>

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

// The socket's address; false when the path is too long for one.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof(address.sun_path))) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A request or an answer is one short line; anything longer is no request.
constexpr qsizetype kLineLimit = 64;
// Later starts are few and ask within their first moment.
constexpr std::size_t kClientLimit = 16;
constexpr qint64 kClientPatienceMs = 2000;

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
}

SingleInstance::~SingleInstance() {
    while (!clients_.empty()) dropClient(clients_.begin()->first);
    listener_.reset();
    if (listening_ < 0) return;
    ::close(listening_);
    // Gone with the monitor, as the lock.
    ::unlink(socketPath_.c_str());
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
    sockaddr_un address{};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const char* failed = nullptr;
    int error = 0;
    if (fd < 0) {
        failed = "socket";
    } else if (!socketAddress(socket, address)) {
        errno = ENAMETOOLONG;
        failed = "socket path";
    } else {
        // Left by a monitor that ended without removing it: the lock is ours now.
        ::unlink(address.sun_path);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            failed = "bind";
        // For this user alone, as the folder it lies in.
        else if (::chmod(address.sun_path, 0600) != 0)
            failed = "chmod";
        else if (::listen(fd, 8) != 0)
            failed = "listen";
    }
    if (failed) error = errno;
    if (failed) {
        qCWarning(lcMonitor).noquote()
            << "not listening for later starts:" << failed << std::strerror(error);
        if (fd >= 0) ::close(fd);
        return Claim::Claimed;
    }
    listening_ = fd;
    socketPath_ = address.sun_path;
    listener_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(listener_.get(), &QSocketNotifier::activated, listener_.get(),
                     [this] { acceptClients(); });
    return Claim::Claimed;
}

void SingleInstance::acceptClients() {
    // A later start asks at once; a client that says nothing for a while, or
    // one too many, holds no descriptor of this program.
    for (auto it = clients_.begin(); it != clients_.end();) {
        const int fd = (it++)->first;
        if (clients_[fd].since.hasExpired(kClientPatienceMs)) dropClient(fd);
    }
    while (true) {
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors the connection stays queued and the notifier
            // would fire again at once: listen again a little later.
            if (errno == EMFILE || errno == ENFILE) {
                listener_->setEnabled(false);
                QTimer::singleShot(kClientPatienceMs, listener_.get(),
                                   [this] { listener_->setEnabled(true); });
            }
            return;  // none waiting (or one that gave up)
        }
        if (clients_.size() >= kClientLimit) {
            ::close(fd);
            continue;
        }
        Client& client = clients_[fd];
        client.since.start();
        client.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(client.notifier.get(), &QSocketNotifier::activated, client.notifier.get(),
                         [this, fd] { readClient(fd); });
    }
}

void SingleInstance::readClient(int fd) {
    const auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    char buffer[kLineLimit];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return dropClient(fd);  // gone, or failed
    it->second.received.append(buffer, n);
    const QByteArray& received = it->second.received;
    if (!received.contains('\n')) {
        if (received.size() > kLineLimit) dropClient(fd);
        return;
    }
    if (received.left(received.indexOf('\n') + 1) == kShowRequest) {
        qCInfo(lcMonitor) << "asked to show itself by a later start";
        const bool shown = showRequested_ && showRequested_();
        const QByteArray& answer = shown ? kShownAnswer : kRunningAnswer;
        // A few bytes into a fresh socket's empty buffer: never blocks. A
        // client that is gone already does not end this program.
        (void)::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
    }
    dropClient(fd);
}

void SingleInstance::dropClient(int fd) {
    const auto it = clients_.find(fd);
    if (it == clients_.end()) return;
    // The notifier goes first: it must not watch a closed descriptor. It may
    // be the one whose signal is being handled, so it is deleted later.
    it->second.notifier->setEnabled(false);
    it->second.notifier.release()->deleteLater();
    clients_.erase(it);
    ::close(fd);
}

ShowAnswer SingleInstance::askRunningMonitorToShow() {
    if (folder_.isEmpty()) return ShowAnswer::None;
    sockaddr_un address{};
    if (!socketAddress(folder_ + "/VXMonitor.socket", address)) return ShowAnswer::None;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return ShowAnswer::None;
    // Each step waits a bounded time: a monitor that hangs does not hang this start.
    QElapsedTimer clock;
    clock.start();
    const auto waitFor = [&clock, fd](short events) {
        while (true) {
            const qint64 left = kAnswerWaitMs - clock.elapsed();
            if (left <= 0) return false;
            pollfd p{fd, events, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    };
    // A local stream socket connects at once, or finds the listener's
    // backlog full (a monitor that does not accept): tried again until the wait ends.
    bool ok = false;
    while (!ok) {
        ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (ok || errno != EAGAIN || clock.elapsed() >= kAnswerWaitMs) break;
        ::poll(nullptr, 0, 50);
    }
    // A few bytes into a fresh socket's empty buffer.
    ok = ok && ::send(fd, kShowRequest.constData(), size_t(kShowRequest.size()), MSG_NOSIGNAL) ==
                   ssize_t(kShowRequest.size());
    clock.restart();
    QByteArray answer;
    while (ok && !answer.contains('\n') && answer.size() <= kLineLimit) {
        char buffer[kLineLimit];
        ok = waitFor(POLLIN);
        const ssize_t n = ok ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) answer.append(buffer, n);
    }
    ::close(fd);
    answer = answer.left(answer.indexOf('\n') + 1);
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
