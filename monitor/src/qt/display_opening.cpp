/*
 * While a DisplayOpening lives, every Qt message except a fatal one is held in a static list
 * rather than printed. A fatal one ends the program at once with one line naming DISPLAY and
 * WAYLAND_DISPLAY. The destructor puts back the handler that was installed before. It then replays
 * the held messages in the order they came, through that handler or through Qt's default output
 * when there was none.
 */
#include "display_opening.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vx {
namespace {

QtMessageHandler previousHandler = nullptr;

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
};
std::vector<HeldMessage>& heldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}

std::string described(const char* name, const char* value) {
    // A null value and an empty one both read as not set.
    if (!value || !*value) return std::string(name) + " is not set";
    return std::string(name) + " is \"" + value + "\"";
}

void openingHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        // The category is copied into a QString so the message can still be replayed after this
        // call returns.
        heldMessages().push_back({type, QString::fromUtf8(context.category), text});
        return;
    }
    // Qt aborts once this returns; the application object is half made, so
    // nothing of it is torn down either.
    const std::string line =
        noDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // _Exit ends the process at once, running no destructors or atexit handlers, so Qt never
    // reaches its own abort.
    std::_Exit(1);
}

}  // namespace

std::string noDisplayMessage(const char* display, const char* waylandDisplay) {
    return "VXMonitor: no display could be opened (" + described("DISPLAY", display) + ", " +
           described("WAYLAND_DISPLAY", waylandDisplay) + ")";
}

DisplayOpening::DisplayOpening() {
    previousHandler = qInstallMessageHandler(openingHandler);
}

DisplayOpening::~DisplayOpening() {
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : heldMessages()) {
        const QByteArray category = message.category.toUtf8();
        // Only the category is rebuilt from the held copy; file, line and function are not kept.
        const QMessageLogContext context(nullptr, 0, nullptr, category.constData());
        if (previousHandler) {
            previousHandler(message.type, context, message.text);
        } else {
            qt_message_output(message.type, context, message.text);
        }
    }
    // Emptied so a later DisplayOpening starts with no old messages.
    heldMessages().clear();
}

}  // namespace vx
