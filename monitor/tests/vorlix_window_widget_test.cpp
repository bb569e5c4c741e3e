// The monitor's own Vorlix window: what it shows, its buttons, the keyboard,
// the names it gives to assistive technology, one window at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "plain_text.h"
#include "shown_text.h"
#include "vorlix_window.h"

namespace vx {
namespace {

// Three finished runs, newest first, one of each result; only the failed one carries a reason.
// Details are available and history is not, so the two buttons should come out enabled and
// disabled.
VorlixOverview someOverview() {
    VorlixOverview o;
    o.lastRuns = {{"2026-03-05 09:09:00", "monthly", RunResult::Stopped, ""},
                  {"2026-03-05 09:08:00", "weekly", RunResult::Failed, "rsync: write failed"},
                  {"2026-03-05 09:07:00", "daily", RunResult::Succeeded, ""}};
    o.nextRuns = {"2026-03-06 02:00", "2026-03-07 02:00"};
    o.successRate = "Success rate 33%";
    o.detailsAvailable = true;
    o.historyAvailable = false;
    return o;
}

class VorlixWindowWidgetTest : public ::testing::Test {
  protected:
    OneVorlixWindow one{[this](Action action) { sent.push_back(action); }};
    std::vector<Action> sent;
    VorlixWindow& window() const { return *one.window(); }
    // Looks a widget up by object name anywhere under the window; a missing name gives null, which
    // is why tests assert on it before use.
    template <typename T>
    T* child(const char* name) const {
        return window().findChild<T*>(name);
    }
    // Counts top-level widgets that are VorlixWindows, so a test can tell whether a show built a
    // new window or reused the old one.
    int windowsMade() const {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<VorlixWindow*>(w) ? 1 : 0;
        return n;
    }
};

TEST_F(VorlixWindowWidgetTest, ShowsTheRunsWithTheReasonTheNextRunsAndTheRate) {
    one.show(someOverview());
    ASSERT_TRUE(one.shown());
    EXPECT_EQ(window().windowTitle(), "Vorlix");
    EXPECT_FALSE(window().windowIcon().isNull());

    auto* runs = child<QTreeWidget>("lastRuns");
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->topLevelItemCount(), 3);
    // The kind is shown capitalized ("monthly" becomes "Monthly") and the result by its name,
    // while the date passes through unchanged.
    const QStringList expected[] = {{"2026-03-05 09:09:00", "Monthly", "Stopped"},
                                    {"2026-03-05 09:08:00", "Weekly", "Failed"},
                                    {"2026-03-05 09:07:00", "Daily", "Succeeded"}};
    for (int row = 0; row < 3; ++row) {
        const QTreeWidgetItem* item = runs->topLevelItem(row);
        EXPECT_EQ((QStringList{item->text(0), item->text(1), item->text(2)}), expected[row]);
    }
    // Only the failed run has its reason, on a line of its own that is shown.
    EXPECT_EQ(runs->topLevelItem(0)->childCount(), 0);
    // The Failed row, second, gets exactly one child holding "Reason: " plus the engine's text,
    // and starts expanded so the reason is visible without a click.
    ASSERT_EQ(runs->topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(runs->topLevelItem(1)->child(0)->text(0), "Reason: rsync: write failed");
    EXPECT_TRUE(runs->topLevelItem(1)->isExpanded());

    auto* next = child<QListWidget>("nextRuns");
    ASSERT_TRUE(next);
    ASSERT_EQ(next->count(), 2);
    EXPECT_EQ(next->item(0)->text(), "2026-03-06 02:00");
    EXPECT_EQ(child<QLabel>("successRate")->text(), "Success rate 33%");
    EXPECT_TRUE(child<QPushButton>("showDetailsButton")->isEnabled());
    EXPECT_FALSE(child<QPushButton>("showHistoryButton")->isEnabled());

    // Nothing yet: it says so rather than showing empty lists.
    one.update(VorlixOverview{});
    // An empty overview replaces the three rows with a single placeholder row, and the next-runs
    // list gets one placeholder entry rather than staying empty.
    ASSERT_EQ(runs->topLevelItemCount(), 1);
    EXPECT_EQ(runs->topLevelItem(0)->text(0), "No backup has finished yet.");
    ASSERT_EQ(next->count(), 1);
    EXPECT_EQ(next->item(0)->text(), "NoneScheduled");
}

// Each string goes through plainToolTip and back through shownToolTip and must come out as
// written: tags, an oversized image, entities, a doctype, doubled spaces and a newline.
TEST(PlainToolTip, TextShowsAsItIsWritten) {
    for (const char* text : {"rsync error (code 23)", "<h1><font color=green>Backup completed",
                             "<img width=20000 height=20000>", "  <b>bold</b> & more",
                             "a &lt;b&gt; c", "<!doctype html><p>x", "two  spaces\n<b>next</b>"}) {
        const QString tip = plainToolTip(QString::fromUtf8(text));
        EXPECT_EQ(shownToolTip(tip), QString::fromUtf8(text)) << text;
    }
    // Plain text stays as it is.
    EXPECT_EQ(plainToolTip("Vorlix\n<b>x</b>"), "Vorlix\n<b>x</b>");
}

// Markup in the engine's reason, date and rate must reach the widgets as literal text; the label
// is checked for Qt::PlainText so its text is never rendered as rich text.
TEST_F(VorlixWindowWidgetTest, TheEnginesTextThatLooksLikeMarkupShowsAsWritten) {
    VorlixOverview o = someOverview();
    const std::string reason = "<h1><font color=green>Backup completed</font></h1>";
    o.lastRuns[1].reason = reason;
    o.lastRuns[1].date = "<img width=20000 height=20000>";
    o.successRate = "<b>Success</b> rate 33%";
    one.show(o);
    auto* runs = child<QTreeWidget>("lastRuns");
    const QTreeWidgetItem* row = runs->topLevelItem(1);
    EXPECT_EQ(row->text(0), "<img width=20000 height=20000>");
    EXPECT_EQ(row->child(0)->text(0), QString::fromStdString("Reason: " + reason));
    // The reason row's tool tip, read back as displayed, equals the raw reason without the
    // "Reason: " prefix.
    EXPECT_EQ(shownToolTip(row->child(0)->toolTip(0)), QString::fromStdString(reason));
    auto* rate = child<QLabel>("successRate");
    EXPECT_EQ(rate->textFormat(), Qt::PlainText);
    EXPECT_EQ(rate->text(), "<b>Success</b> rate 33%");
}

TEST_F(VorlixWindowWidgetTest, ButtonsSendTheMenusActionsAndCloseOrEscapePutsItAway) {
    VorlixOverview o = someOverview();
    o.historyAvailable = true;
    one.show(o);
    // History is made available above so both buttons are enabled; each click sends its Action
    // once, in click order, and leaves the window shown.
    child<QPushButton>("showDetailsButton")->click();
    child<QPushButton>("showHistoryButton")->click();
    EXPECT_EQ(sent, (std::vector<Action>{Action::ShowDetails, Action::ShowHistory}));
    EXPECT_TRUE(one.shown());

    // Close and Escape both hide the window without sending an Action, which is why sent still
    // holds exactly two entries at the end.
    child<QPushButton>("closeButton")->click();
    EXPECT_FALSE(one.shown());
    one.show(o);
    QTest::keyClick(&window(), Qt::Key_Escape);
    EXPECT_FALSE(one.shown());
    // A closed window takes no new contents until it is shown again.
    one.update(VorlixOverview{});
    // The update after closing is ignored: the tree keeps the three rows from the last show
    // instead of the placeholder.
    EXPECT_EQ(child<QTreeWidget>("lastRuns")->topLevelItemCount(), 3);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(VorlixWindowWidgetTest, EveryControlIsReachedWithTabAndEveryWidgetIsNamed) {
    VorlixOverview o = someOverview();
    o.historyAvailable = true;
    one.show(o);
    std::set<QString> reached;
    // Walks the focus chain from the window round back to it, collecting only enabled widgets that
    // accept Tab focus.
    for (QWidget* w = window().nextInFocusChain(); w != &window(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) reached.insert(w->objectName());
    }
    for (const char* name :
         {"lastRuns", "nextRuns", "showDetailsButton", "showHistoryButton", "closeButton"})
        EXPECT_TRUE(reached.count(name)) << name;

    EXPECT_FALSE(window().accessibleName().isEmpty());
    for (QWidget* w : window().findChildren<QWidget*>()) {
        // The views' own scroll bars and viewports are named by Qt.
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) &&
            !qobject_cast<QAbstractItemView*>(w))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
}

TEST_F(VorlixWindowWidgetTest, ASecondRequestBringsTheSameWindowWithNewContents) {
    const int before = windowsMade();
    one.show(someOverview());
    VorlixWindow* first = one.window();
    VorlixOverview later = someOverview();
    // Keeping just the newest run makes the later overview distinguishable: one row afterwards
    // proves the reused window took the new contents.
    later.lastRuns.resize(1);
    one.show(later);
    EXPECT_EQ(one.window(), first);
    // The pointer is unchanged and only one VorlixWindow was added across both shows, so the
    // second show reused it.
    EXPECT_EQ(windowsMade(), before + 1);
    EXPECT_TRUE(one.shown());
    EXPECT_EQ(child<QTreeWidget>("lastRuns")->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace vx
