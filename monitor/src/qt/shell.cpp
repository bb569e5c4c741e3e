#include "shell.h"

#include <signal.h>
#include <unistd.h>

#include <QObject>
#include <QProcess>
#include <QTimer>

#include "log.h"
#include "text.h"

namespace vx {
namespace {

// How long a dropped command's killed child is waited for.
constexpr int kReapWaitMs = 2000;

class QtShellCommand : public ShellCommand {
  public:
    QtShellCommand(const std::string& command, std::size_t keptLines,
                   std::function<void(std::string)> finished, int waitMs)
        : command_(command), kept_(keptLines), finished_(std::move(finished)) {
        process_ = new QProcess;
        process_->setProgram("/bin/sh");
        process_->setArguments({"-c", QString::fromStdString(command)});
        process_->setStandardInputFile(QProcess::nullDevice());
        process_->setStandardErrorFile(QProcess::nullDevice());
        // Its own process group, so that a pipeline that hangs goes down
        // whole; and nicer, so that it never takes the processor from the
        // interface waiting for its answer.
        process_->setChildProcessModifier([] {
            ::setpgid(0, 0);
            // Where that fails it runs at the monitor's own priority.
            [[maybe_unused]] const int niceness = ::nice(kChildNiceness);
        });
        // Connections through context_ end with this handle; the process may
        // outlive it until the event loop deletes it.
        QObject::connect(process_, &QProcess::readyReadStandardOutput, &context_,
                         [this] { keep(); });
        QObject::connect(process_, &QProcess::finished, &context_, [this] { done(); });
        QObject::connect(process_, &QProcess::errorOccurred, &context_,
                         [this](QProcess::ProcessError error) {
                             if (error == QProcess::FailedToStart) done();
                         });
        deadline_.setSingleShot(true);
        QObject::connect(&deadline_, &QTimer::timeout, &context_, [this, waitMs] {
            qCWarning(lcMonitor).noquote()
                << "stopped after" << waitMs << "ms:" << command_.c_str();
            stopGroup();
        });
        deadline_.start(waitMs);
        process_->start();
    }

    ~QtShellCommand() override {
        deadline_.stop();
        QObject::disconnect(process_, nullptr, &context_, nullptr);
        if (!answered_) stopGroup();
        // Inside the process's own signal it may only go later; otherwise at
        // once, so that none is left behind when the program ends.
        if (answering_) {
            process_->deleteLater();
            return;
        }
        // A QProcess that goes while its child runs complains and waits up
        // to 30 s: the child, killed above, is reaped here within a bound.
        if (process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(kReapWaitMs);
        }
        delete process_;
    }

  private:
    void stopGroup() {
        const qint64 pid = process_->processId();
        if (pid > 0 && process_->state() != QProcess::NotRunning)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
    }

    void keep() {
        const QByteArray piece = process_->readAllStandardOutput();
        kept_.append(std::string_view(piece.constData(), static_cast<std::size_t>(piece.size())));
    }

    void done() {
        if (answered_) return;
        answered_ = true;
        deadline_.stop();
        keep();
        // The callback may drop this handle.
        auto finished = std::move(finished_);
        const std::weak_ptr<bool> alive = alive_;
        answering_ = true;
        finished(kept_.text());
        if (!alive.expired()) answering_ = false;
    }

    std::string command_;
    FirstLines kept_;
    std::function<void(std::string)> finished_;
    bool answered_ = false;
    bool answering_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QProcess* process_ = nullptr;
    QObject context_;
    QTimer deadline_;
};

}  // namespace

std::unique_ptr<ShellCommand> startShellCommand(const std::string& command, std::size_t keptLines,
                                                std::function<void(std::string)> finished,
                                                int waitMs) {
    return std::make_unique<QtShellCommand>(command, keptLines, std::move(finished), waitMs);
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const auto& argument : arguments) args << QString::fromStdString(argument);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(args);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

}  // namespace vx
