// The monitor's windows opened and closed over and over on a Wayland
// compositor while they paint: the Vorlix window, the assistant and an alert,
// each closed a few milliseconds after it was shown, the way a click on its
// button closes it. A window hidden while a frame is outstanding could abort
// the program inside the Wayland client library; the run must end with every
// window closed and status 0. First, a window shown again as it closes stays.
//
//   vx_wayland_close_stress [CYCLES]     (on Wayland: QT_QPA_PLATFORM=wayland)
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "alert.h"
#include "log.h"
#include "privacy_assistant_window.h"
#include "vorlix_window.h"

Q_LOGGING_CATEGORY(lcMonitor, "vx.monitor", QtWarningMsg)

namespace {

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits until `closed` holds, at most 2 s.
bool waitUntil(const std::function<bool()>& closed) {
    for (int i = 0; i < 200 && !closed(); ++i) waitMs(10);
    return closed();
}

// Shown for 5 to 40 ms, repainted all the while.
void paintFor(QWidget& window) {
    const int ms = 5 + static_cast<int>(QRandomGenerator::global()->bounded(36));
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, &window, [&window] { window.update(); });
    painter.start(2);
    waitMs(ms);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 300;

    vx::VorlixOverview overview;
    overview.lastRuns = {{"2026-03-05 09:08:00", "daily", vx::RunResult::Failed, "rsync: write failed"}};
    overview.nextRuns = {"2026-03-06 02:00"};
    overview.successRate = "Success rate 50%";
    vx::OneVorlixWindow vorlix([](vx::Action) {});
    const vx::PrivacyAssistantOutlets assistant = vx::loadPrivacyAssistantWindow({});
    vx::Alert alert;
    alert.messageText = "Stop the running backup?";
    alert.buttonTitles = {"Stop", "Cancel"};

    const auto failed = [](const char* window, int cycle) {
        std::fprintf(stderr, "%s did not close (cycle %d)\n", window, cycle);
        return 1;
    };
    // Shown again before its close took effect, a window stays.
    vorlix.show(overview);
    paintFor(*vorlix.window());
    vorlix.window()->reject();
    vorlix.show(overview);
    waitMs(500);
    if (!vorlix.shown()) {
        std::fprintf(stderr, "the Vorlix window, shown again as it closed, went away\n");
        return 1;
    }
    vorlix.window()->reject();
    if (!waitUntil([&] { return !vorlix.shown(); })) return failed("the Vorlix window", -1);

    for (int i = 0; i < cycles; ++i) {
        vorlix.show(overview);
        paintFor(*vorlix.window());
        vorlix.window()->reject();
        if (!waitUntil([&] { return !vorlix.shown(); })) return failed("the Vorlix window", i);

        assistant.privacyAssistant->makeKeyAndOrderFront();
        QWidget* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != vorlix.window()) shown = w;
        if (!shown) return failed("the assistant never showed, so it", i);
        paintFor(*shown);
        assistant.privacyAssistant->close();
        if (!waitUntil([&] { return !shown->isVisible(); })) return failed("the assistant", i);

        // The alert runs a loop of its own: its first button is clicked from inside it.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                paintFor(*box);
                box->defaultButton()->click();
            }
        });
        vx::runModalAlert(alert);
    }
    std::printf("%d times each window opened and closed\n", cycles);
    return 0;
}
