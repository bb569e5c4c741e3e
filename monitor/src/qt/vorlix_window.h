// The monitor's own "Vorlix" window, shown where the preference pane cannot
// be opened: the last runs with the reason of a failure, the next runs, the
// success rate, and the buttons that show the logs.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "close_after_frame.h"
#include "menu_model.h"
#include "vorlix_overview.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace vx {

class VorlixWindow : public ClosesAfterFrame<QDialog> {
    Q_OBJECT

  public:
    // The buttons send their actions (Show Details…, Show History…) here.
    explicit VorlixWindow(std::function<void(Action)> send);
    void setOverview(const VorlixOverview& overview);

  private:
    QTreeWidget* lastRuns_;
    QListWidget* nextRuns_;
    QLabel* successRate_;
    QPushButton* details_;
    QPushButton* history_;
};

// There is one window at a time: made when first asked for, then shown again
// and brought to the front with new contents.
class OneVorlixWindow {
  public:
    explicit OneVorlixWindow(std::function<void(Action)> send) : send_(std::move(send)) {}
    void show(const VorlixOverview& overview);
    // New contents for the window where it stands; nothing when it is not shown.
    void update(const VorlixOverview& overview);
    bool shown() const;
    VorlixWindow* window() const { return window_.get(); }

  private:
    std::function<void(Action)> send_;
    std::unique_ptr<VorlixWindow> window_;
};

}  // namespace vx
