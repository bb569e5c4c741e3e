/*
 * Builds and fills the monitor's "Vorlix" dialog and keeps at most one of it alive. VorlixWindow
 * lays out the last runs as a tree, with each failure's reason as a child row spanning the
 * columns, then the next runs, the success rate, and three buttons. Its two action buttons pass an
 * Action to the callback given at construction. setOverview clears and refills every part from a
 * VorlixOverview on each call. OneVorlixWindow creates the dialog on the first show(), then reuses
 * it for later show() and update() calls.
 */
#include "vorlix_window.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "images.h"
#include "log.h"
#include "plain_text.h"

namespace vx {
namespace {

// The explicit length converts every byte of the string, not just those up to the first NUL.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The menu's own texts for the same commands.
QString menuText(const char* key) {
    // The "Localizable" context is the one the string table's keys are listed under. A key with no
    // translation shows as the key itself.
    return QCoreApplication::translate("Localizable", key);
}

// Any other type gives an empty string, which leaves the Backup column blank for that run.
QString typeText(const std::string& type) {
    if (type == "daily") return VorlixWindow::tr("Daily");
    if (type == "weekly") return VorlixWindow::tr("Weekly");
    if (type == "monthly") return VorlixWindow::tr("Monthly");
    return {};
}

// Failed breaks out of the switch to the shared return below. Any value the switch does not name
// also ends as "Failed".
QString resultText(RunResult result) {
    switch (result) {
        case RunResult::Succeeded:
            return VorlixWindow::tr("Succeeded");
        case RunResult::Stopped:
            return VorlixWindow::tr("Stopped");
        case RunResult::Failed:
            break;
    }
    return VorlixWindow::tr("Failed");
}

// The buddy moves focus to the list when the label's mnemonic is used, so each heading leads to
// the list under it.
QLabel* heading(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAccessibleName(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

VorlixWindow::VorlixWindow(std::function<void(Action)> send)
    : lastRuns_(new QTreeWidget),
      nextRuns_(new QListWidget),
      successRate_(new QLabel),
      details_(new QPushButton(menuText("ShowDetails"))),
      history_(new QPushButton(menuText("ShowHistory"))) {
    setObjectName("vorlixWindow");
    setWindowTitle("Vorlix");
    setApplicationIcon(*this);
    setAccessibleName("Vorlix");

    lastRuns_->setObjectName("lastRuns");
    lastRuns_->setAccessibleName(tr("Last backups"));
    lastRuns_->setHeaderLabels({tr("Date"), tr("Backup"), tr("Result")});
    lastRuns_->setRootIsDecorated(false);
    lastRuns_->setItemsExpandable(false);
    lastRuns_->setSelectionMode(QAbstractItemView::SingleSelection);
    lastRuns_->header()->setStretchLastSection(true);
    lastRuns_->header()->setAccessibleName(tr("Columns"));
    lastRuns_->setMinimumSize(560, 220);

    nextRuns_->setObjectName("nextRuns");
    nextRuns_->setAccessibleName(tr("Next backups"));
    nextRuns_->setMaximumHeight(110);

    successRate_->setObjectName("successRate");
    successRate_->setAccessibleName(tr("Success rate"));
    successRate_->setTextFormat(Qt::PlainText);
    successRate_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);

    details_->setObjectName("showDetailsButton");
    details_->setAccessibleName(details_->text());
    history_->setObjectName("showHistoryButton");
    history_->setAccessibleName(history_->text());
    auto* buttons = new QDialogButtonBox;
    buttons->setObjectName("buttons");
    buttons->setAccessibleName(tr("Actions"));
    buttons->addButton(details_, QDialogButtonBox::ActionRole);
    buttons->addButton(history_, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName("closeButton");
    close->setText(tr("Close"));
    close->setAccessibleName(close->text());
    // Enter in the lists closes nothing; the buttons take it when they have the focus.
    for (QPushButton* button : {details_, history_, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // send is captured by value, so the buttons keep their own copy. An empty callback makes the
    // click do nothing.
    connect(details_, &QPushButton::clicked, this, [send] {
        if (send) send(Action::ShowDetails);
    });
    connect(history_, &QPushButton::clicked, this, [send] {
        if (send) send(Action::ShowHistory);
    });
    // Close and Escape both end in reject(), which hides the dialog without destroying it, so
    // OneVorlixWindow can show it again.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    // Its size is its layout's: a dialog of fixed size, not a document window.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(heading(tr("Last backups"), lastRuns_));
    layout->addWidget(lastRuns_, 1);
    layout->addWidget(successRate_);
    layout->addSpacing(6);
    layout->addWidget(heading(tr("Next backups"), nextRuns_));
    layout->addWidget(nextRuns_);
    layout->addWidget(buttons);
    setTabOrder(lastRuns_, nextRuns_);
    setTabOrder(nextRuns_, details_);
    setTabOrder(details_, history_);
    setTabOrder(history_, close);
}

// Each call rebuilds both lists from scratch, so the rows never carry over between updates.
void VorlixWindow::setOverview(const VorlixOverview& overview) {
    lastRuns_->clear();
    for (const PastRun& run : overview.lastRuns) {
        auto* row = new QTreeWidgetItem(
            lastRuns_, {fromUtf8(run.date), typeText(run.type), resultText(run.result)});
        if (!run.reason.empty()) {
            // A line of its own below the run, across the columns.
            auto* reason = new QTreeWidgetItem(row, {tr("Reason: %1").arg(fromUtf8(run.reason))});
            reason->setFirstColumnSpanned(true);
            reason->setToolTip(0, plainToolTip(fromUtf8(run.reason)));
        }
    }
    // The placeholder is enabled but not selectable. It still counts as a top-level item for the
    // current-item step below.
    if (overview.lastRuns.empty()) {
        auto* none = new QTreeWidgetItem(lastRuns_, {tr("No backup has finished yet.")});
        none->setFirstColumnSpanned(true);
        none->setFlags(Qt::ItemIsEnabled);
    }
    // Items cannot be expanded by the user, so expanding all of them here is what makes the reason
    // rows visible.
    lastRuns_->expandAll();
    lastRuns_->resizeColumnToContents(0);
    lastRuns_->resizeColumnToContents(1);
    // The first run becomes current so that keyboard focus in the tree starts on a row.
    if (lastRuns_->topLevelItemCount() > 0) lastRuns_->setCurrentItem(lastRuns_->topLevelItem(0));

    nextRuns_->clear();
    for (const std::string& next : overview.nextRuns) nextRuns_->addItem(fromUtf8(next));
    if (overview.nextRuns.empty()) nextRuns_->addItem(menuText("NoneScheduled"));
    // Row 0 always exists here, because an empty schedule has just added the "NoneScheduled" item.
    nextRuns_->setCurrentRow(0);

    successRate_->setText(fromUtf8(overview.successRate));
    details_->setEnabled(overview.detailsAvailable);
    history_->setEnabled(overview.historyAvailable);
}

// The first call creates the dialog with the stored callback. Raising and activating it brings an
// existing window back to the front.
void OneVorlixWindow::show(const VorlixOverview& overview) {
    if (!window_) window_ = std::make_unique<VorlixWindow>(send_);
    window_->setOverview(overview);
    window_->show();
    window_->raise();
    window_->activateWindow();
    qCInfo(lcMonitor).noquote() << QString("vorlix window shown: %1 last runs, %2 next runs")
                                       .arg(overview.lastRuns.size())
                                       .arg(overview.nextRuns.size());
}

// A hidden or never-created window is left alone, so show() must come first.
void OneVorlixWindow::update(const VorlixOverview& overview) {
    if (shown()) window_->setOverview(overview);
}

bool OneVorlixWindow::shown() const {
    return window_ && window_->isVisible();
}

}  // namespace vx
