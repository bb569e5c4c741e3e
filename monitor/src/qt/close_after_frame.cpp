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

class FrameGate final : public QObject {
  public:
    FrameGate(QWidget& window, std::function<void()> close)
        : QObject(&window), window_(window), handle_(window.windowHandle()), close_(std::move(close)) {
        window_.setUpdatesEnabled(false);
        handle_->installEventFilter(this);
        handle_->requestUpdate();
        fallback_.setSingleShot(true);
        connect(&fallback_, &QTimer::timeout, this, &FrameGate::open);
        fallback_.start(kFramelessWaitMs);
    }

    // The window may be going away: this leaves it alone.
    ~FrameGate() override {
        if (handle_) handle_->removeEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return false;
        open();
        return true;
    }

  private:
    void open() {
        fallback_.stop();
        if (handle_) handle_->removeEventFilter(this);
        handle_ = nullptr;
        const std::function<void()> close = std::exchange(close_, nullptr);
        close();
        window_.setUpdatesEnabled(true);
        deleteLater();
    }

    QWidget& window_;
    QPointer<QWindow> handle_;
    std::function<void()> close_;
    QTimer fallback_;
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
