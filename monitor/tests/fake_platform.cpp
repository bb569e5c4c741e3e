/*
 * Implements the test platform: a virtual clock whose timers run, in order of their dates, only
 * when `advance` is called, and recorders that append one line to `events` for each effect on the
 * desktop. Timers are kept as weak pointers, so a timer the controller drops stops firing and is
 * purged at the end of the next `advance`. `sleep` and `setClockBy` move the clock and push every
 * valid timer's date on by the same amount, so no timer fires early. Shell commands wait in a
 * queue, each holding a weak flag from its handle, and `answerShellCommands` answers those whose
 * handle still lives, from `shellOutputs`.
 */
#include "fake_platform.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "text.h"

namespace vx::test {
namespace {

// 5 March 2026, 09:07:00 in the fake's time zone (UTC).
constexpr std::time_t kStart = 1772701620;

class FakeSound : public Sound {
  public:
    FakeSound(FakePlatform& platform, std::string name)
        : platform_(platform), name_(std::move(name)) {}
    void play() override { platform_.events.push_back("sound " + name_); }

  private:
    FakePlatform& platform_;
    std::string name_;
};

class FakeShellCommand : public ShellCommand {
  public:
    // The platform keeps only a weak pointer to this flag, so dropping the handle expires it: the
    // command is then skipped by `answerShellCommands` and not counted by `pendingShellCommands`.
    std::shared_ptr<bool> wanted = std::make_shared<bool>(true);
};

}  // namespace

// The first firing is due one interval after creation: a 10 ms timer made at virtual time T is due
// at T + 10 ms.
FakeTimer::FakeTimer(FakePlatform& platform, std::chrono::milliseconds interval, bool repeats,
                     RunLoopMode mode, std::function<void()> callback)
    : platform_(platform),
      interval_(interval),
      repeats_(repeats),
      mode_(mode),
      callback_(std::move(callback)),
      next_(platform.now() + interval) {}

void FakeTimer::fire() {
    if (!valid_) return;
    // A one-shot timer fired by hand is invalidated before its callback runs, so `advance` never
    // runs it a second time; its date becomes the moment it fired.
    if (!repeats_) {
        valid_ = false;
        next_ = platform_.now();
    }
    auto callback = callback_;  // the callback may drop the last reference to this timer
    callback();
}

void FakeStatusItem::setImage(const std::string& imageName, bool templateImage) {
    // Only a change of picture is recorded, so setting the same image twice leaves a single event.
    if (imageName != image) platform_.events.push_back("status-image " + imageName);
    image = imageName;
    isTemplate = templateImage;
}

FakePlatform::FakePlatform() : now_(Clock::from_time_t(kStart)) {}

// A timer is due when it is valid, its date is at or before the limit, and it is not a
// default-mode timer held back by a tracked menu.
bool FakePlatform::dueNow(const FakeTimer& timer, TimePoint limit) const {
    return timer.valid_ && timer.next_ <= limit &&
           !(menuTracking_ && timer.mode_ == RunLoopMode::Default);
}

// Each pass rescans all live timers and runs the one with the earliest date, so timers that a
// callback schedules or invalidates take part in the same advance. Example: a repeating 10 ms
// timer due at 10, with advance(25 ms) from 0, fires at 10 and at 20; its next date becomes 30,
// past the limit of 25, so the loop stops.
void FakePlatform::advance(std::chrono::milliseconds duration) {
    const TimePoint limit = now_ + duration;
    for (;;) {
        std::shared_ptr<FakeTimer> next;
        for (const auto& weak : timers_) {
            auto timer = weak.lock();
            if (timer && dueNow(*timer, limit) && (!next || timer->next_ < next->next_))
                next = timer;
        }
        if (!next) break;
        // The clock never goes back: an overdue timer, such as one a menu held, fires at the
        // current time and not at its old date.
        now_ = std::max(now_, next->next_);
        if (next->repeats_) {
            // Missed firings are skipped, as on a real run loop.
            while (next->next_ <= now_) next->next_ += next->interval_;
        } else {
            next->valid_ = false;
            next->next_ = now_;  // late when a menu held it back
        }
        auto callback = next->callback_;
        callback();
    }
    // The clock ends exactly on the limit, whether or not any timer fired.
    now_ = limit;
    std::erase_if(timers_, [](const auto& weak) { return weak.expired(); });
}

void FakePlatform::delayTimers(std::chrono::milliseconds by) {
    // Invalid timers keep their date; they can no longer fire, so moving them would change
    // nothing.
    for (const auto& weak : timers_) {
        if (auto timer = weak.lock(); timer && timer->valid_) timer->next_ += by;
    }
}

// The clock moves while `clockAhead_` does not, so `elapsedTime` moves on as well; no `advance`
// runs, so nothing fires.
void FakePlatform::sleep(std::chrono::milliseconds duration) {
    now_ += duration;
    delayTimers(duration);
}

void FakePlatform::setClockBy(std::chrono::milliseconds change) {
    now_ += change;
    // Adding the change to `clockAhead_` as well keeps `elapsedTime` unchanged.
    clockAhead_ += change;
    delayTimers(change);
}

void FakePlatform::setMenuTracking(bool tracking) {
    menuTracking_ = tracking;
    // A zero advance lets a default-mode timer that fell due while the menu was open fire at once.
    if (!tracking) advance(std::chrono::milliseconds(0));
}

int FakePlatform::validTimerCount() const {
    int count = 0;
    for (const auto& weak : timers_) {
        if (auto timer = weak.lock(); timer && timer->isValid()) ++count;
    }
    return count;
}

void FakePlatform::click(const UserNotification& notification) {
    if (delegate) delegate->userNotificationCenterDidActivateNotification(notification);
}

std::shared_ptr<Timer> FakePlatform::scheduledTimer(double intervalSeconds, bool repeats,
                                                    RunLoopMode mode,
                                                    std::function<void()> callback) {
    // Whole milliseconds are kept, so 0.0015 s gives 1 ms.
    const auto interval = std::chrono::milliseconds(static_cast<long>(intervalSeconds * 1000));
    auto timer = std::make_shared<FakeTimer>(*this, interval, repeats, mode, std::move(callback));
    // The caller's shared pointer alone keeps the timer alive.
    timers_.push_back(timer);
    return timer;
}

LocalTime FakePlatform::localTime(TimePoint t) const {
    const std::time_t seconds = Clock::to_time_t(t);
    std::tm tm{};
    ::gmtime_r(&seconds, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::unique_ptr<StatusItem> FakePlatform::createStatusItem() {
    auto item = std::make_unique<FakeStatusItem>(*this);
    // Points at the latest item only; the caller owns it.
    statusItem = item.get();
    ++statusItemsCreated;
    return item;
}

std::shared_ptr<Sound> FakePlatform::soundNamed(const std::string& name) {
    if (!soundNames.count(name)) return nullptr;
    return std::make_shared<FakeSound>(*this, name);
}

void FakePlatform::deliverNotification(UserNotification& notification) {
    // Numbers run from 1, so the first notification gets "n1" and the second "n2".
    notification.identifier = std::to_string(++notificationCount_).insert(0, 1, 'n');
    delivered.push_back(notification);
    events.push_back("notify " + notification.subtitle);
}

void FakePlatform::removeDeliveredNotification(const UserNotification& notification) {
    std::erase_if(delivered, [&](const UserNotification& n) {
        return n.identifier == notification.identifier;
    });
    // The event is recorded even when no delivered notification matched.
    events.push_back("remove-notification " + notification.identifier);
}

std::optional<std::int64_t> FakePlatform::defaultsInteger(const std::string& key) const {
    const auto it = defaults.find(key);
    if (it == defaults.end()) return std::nullopt;
    return it->second;
}

std::unique_ptr<ShellCommand> FakePlatform::startShellCommand(
    const std::string& command, std::size_t keptLines, std::function<void(std::string)> finished) {
    events.push_back("shell " + command);
    auto handle = std::make_unique<FakeShellCommand>();
    pendingShell_.push_back({command, keptLines, std::move(finished), handle->wanted});
    if (!deferShellCommands) answerShellCommands();
    return handle;
}

void FakePlatform::answerShellCommands() {
    // The queue is taken out before any callback runs, so a command started from a callback goes
    // into a fresh queue and not into the vector being walked.
    auto pending = std::exchange(pendingShell_, {});
    for (auto& command : pending) {
        if (command.wanted.expired()) continue;
        FirstLines kept(command.keptLines);
        // A command with no entry in `shellOutputs` answers with empty text.
        if (const auto it = shellOutputs.find(command.command); it != shellOutputs.end())
            kept.append(it->second);
        command.finished(kept.text());
    }
}

int FakePlatform::pendingShellCommands() const {
    return static_cast<int>(std::count_if(pendingShell_.begin(), pendingShell_.end(),
                                          [](const auto& c) { return !c.wanted.expired(); }));
}

void FakeAssistantWindow::makeKeyAndOrderFront() {
    onScreen = true;
    ++timesShown;
    platform_.events.push_back("assistant-shown");
}

void FakeAssistantWindow::close() {
    onScreen = false;
    platform_.events.push_back("assistant-closed");
}

int FakePlatform::runModalAlert(const Alert& alert) {
    alerts.push_back(alert);
    events.push_back("alert " + alert.messageText);
    // `alertOpen_` holds only while `whileAlertOpen` runs, so only a dismissal from inside it
    // counts.
    alertOpen_ = true;
    alertDismissed_ = false;
    if (whileAlertOpen) whileAlertOpen();
    alertOpen_ = false;
    int answer = 0;
    // An answer is used up even when the alert is dismissed: with answers {1, 2} and the first
    // alert dismissed, it returns 0 and the next alert gets 2.
    if (!alertAnswers.empty()) {
        answer = alertAnswers.front();
        alertAnswers.erase(alertAnswers.begin());
    }
    return alertDismissed_ ? 0 : answer;
}

void FakePlatform::dismissModalAlert() {
    // Outside `runModalAlert` a dismissal does nothing and records nothing.
    if (!alertOpen_) return;
    alertDismissed_ = true;
    events.push_back("alert-dismissed");
}

PrivacyAssistantOutlets FakePlatform::loadPrivacyAssistant() {
    assistant = std::make_shared<FakeAssistantWindow>(*this);
    // The one object serves as the window, the step picture and the link button.
    return {assistant, assistant, assistant};
}

std::optional<std::string> FakePlatform::defaultsString(const std::string& key) const {
    const auto it = stringDefaults.find(key);
    if (it == stringDefaults.end()) return std::nullopt;
    return it->second;
}

void FakePlatform::startDetached(const std::string& program, const std::vector<std::string>& args) {
    std::string event = "start " + program;
    for (const auto& arg : args) event += " " + arg;
    events.push_back(event);
}

std::string FakePlatform::localizedString(const std::string& key) const {
    const auto it = strings.find(key);
    // An unknown key reads as itself.
    return it == strings.end() ? key : it->second;
}

std::vector<std::string> eventsStartingWith(const FakePlatform& p, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& event : p.events) {
        // rfind from position 0 only matches at the start, so this is a starts-with test.
        if (event.rfind(prefix, 0) == 0) found.push_back(event);
    }
    return found;
}

}  // namespace vx::test
