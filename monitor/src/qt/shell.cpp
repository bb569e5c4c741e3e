#include "shell.h"

#include <signal.h>
#include <unistd.h>

#include <QProcess>

#include "log.h"

namespace vx {

std::string runShellCommand(const std::string& command, int waitMs) {
    QProcess process;
    process.setProgram("/bin/sh");
    process.setArguments({"-c", QString::fromStdString(command)});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Its own process group, so that a pipeline that hangs goes down whole.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(waitMs)) return {};
    if (!process.waitForFinished(waitMs)) {
        qCWarning(lcMonitor).noquote() << "stopped after" << waitMs << "ms:" << command.c_str();
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(1000);
    }
    const QByteArray out = process.readAllStandardOutput();
    return out.toStdString();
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
