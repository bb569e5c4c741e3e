// Closing a window on Wayland only once it has no frame outstanding.
//
// Qt's Wayland client (6.4, Debian 12's) frees a window's pending frame
// callback when the window is hidden, while its frame thread frees the same
// callback when the compositor answers it; when the two meet, libwayland
// aborts the program ("wl_proxy_unref: Assertion `proxy->refcount > 0'
// failed"). A window that is about to close therefore stops painting and
// closes at its next update request, which comes only after the frame
// callback was answered and freed.
//
// The frame thread posts that update request while it still holds the
// window's frame lock, and wakes the lock's waiters after it: a dialog's
// close destroys its native window, lock and all, so a close run at once
// from the update request can free them under that thread ("QMutex:
// destroying locked mutex", then a crash). The close waits a moment more.
#pragma once

#include <QPointer>
#include <functional>

class QWidget;

namespace vx {

// Calls `close` once `window` has no frame callback outstanding: on Wayland
// at the window's next update request, or after a short wait where the
// compositor sends no frames (a window out of sight); at once elsewhere, or
// when the window is not shown. `close` must not delete the window. Returns
// the wait, the window's child, or null when `close` already ran; deleting
// it cancels the close and leaves the window's painting held.
QObject* closeAfterFrame(QWidget& window, std::function<void()> close);

// A dialog whose every way of closing (its buttons, Escape, the window's
// close button, done() called directly) goes through closeAfterFrame. Shown
// again before the close took effect, it stays.
template <class Dialog>
class ClosesAfterFrame : public Dialog {
  public:
    using Dialog::Dialog;

    void done(int result) override {
        if (closing_) return;
        closing_ = closeAfterFrame(*this, [this, result] {
            closing_ = nullptr;  // from here on, a new show or close is a new one
            Dialog::done(result);
        });
    }

    void setVisible(bool visible) override {
        if (visible && closing_) {
            delete closing_.data();
            this->setUpdatesEnabled(true);
        }
        Dialog::setVisible(visible);
    }

  private:
    QPointer<QObject> closing_;
};

}  // namespace vx
