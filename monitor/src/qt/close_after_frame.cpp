#include "close_after_frame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "qt_platform.h"

namespace vx {
namespace {

// A compositor sends no frame callbacks to a window nobody can see; Qt takes
// a frame as lost after 100 ms.
constexpr int kFramelessWaitMs = 300;
// After the update request: the frame thread has a few instructions left to
// run, and this leaves it many a preemption on a busy machine to run them.
constexpr int kSettleMs = 50;

class FrameGate final : public QObject {
  public:
    FrameGate(QWidget& window, std::function<void()> close)
        : QObject(&window), window_(window), handle_(window.windowHandle()), close_(std::move(close)) {
        window_.setUpdatesEnabled(false);
        handle_->installEventFilter(this);
        handle_->requestUpdate();
        wait_.setSingleShot(true);
        connect(&wait_, &QTimer::timeout, this, &FrameGate::open);
        wait_.start(kFramelessWaitMs);
    }

    // The window may be going away: this leaves it alone.
    ~FrameGate() override { stopWatching(); }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return false;
        stopWatching();
        wait_.start(kSettleMs);
        return true;
    }

  private:
    void stopWatching() {
        if (handle_) handle_->removeEventFilter(this);
        handle_ = nullptr;
    }
    void open() {
        wait_.stop();
        stopWatching();
        const std::function<void()> close = std::exchange(close_, nullptr);
        close();
        window_.setUpdatesEnabled(true);
        deleteLater();
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::function<void()> close_;
    QTimer wait_;  // for a frame that may not come, then for the frame thread
};

}  // namespace

QObject* closeAfterFrame(QWidget& window, std::function<void()> close) {
    if (!onWayland() || !window.isVisible() || !window.windowHandle()) {
        close();
        return nullptr;
    }
    return new FrameGate(window, std::move(close));
}

}  // namespace vx
