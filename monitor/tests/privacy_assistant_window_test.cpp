// The privacy assistant window from its interface file: outlets, button
// wiring, placement, link title, step picture; and the stop alert.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>

#include "alert.h"
#include "privacy_assistant_window.h"

namespace vx {
namespace {

// Each test loads its own window; the callback records every Action the window sends into `sent`,
// in the order sent, so tests can compare the whole sequence.
class PrivacyAssistantWindowTest : public ::testing::Test {
  protected:
    PrivacyAssistantOutlets outlets =
        loadPrivacyAssistantWindow([this](Action action) { sent.push_back(action); });
    // The static_cast presumes the window behind the outlet is a QtWindow, and the dialog it
    // returns is the one the lookups below search.
    QDialog* dialog() const { return static_cast<QtWindow&>(*outlets.privacyAssistant).dialog(); }
    template <typename T>
    T* child(const char* name) const {
        return dialog()->findChild<T*>(name);
    }
    std::vector<Action> sent;
};

// Six buttons are clicked in table order, and `sent` must equal the expected list exactly, so a
// button that sends nothing, sends twice or sends the wrong action fails here.
TEST_F(PrivacyAssistantWindowTest, EveryButtonSendsItsAction) {
    ASSERT_TRUE(outlets.privacyAssistant && outlets.imageView && outlets.moreInfoButton);
    const std::pair<const char*, Action> buttons[] = {
        {"openSecPrivButton", Action::ShowSecPrivPrefs},
        {"showCronButton", Action::ShowCron},
        {"showRsyncButton", Action::ShowRsync},
        {"showSystemPreferencesButton", Action::ShowSystemPreferences},
        {"moreInfoButton", Action::OpenMoreInfoWebPage},
        {"closeButton", Action::ClosePrivacyAssistant}};
    std::vector<Action> expected;
    for (const auto& [name, action] : buttons) {
        auto* button = child<QPushButton>(name);
        ASSERT_TRUE(button) << name;
        button->click();
        expected.push_back(action);
    }
    EXPECT_EQ(sent, expected);
}

TEST_F(PrivacyAssistantWindowTest, TheFrameIsPlacedByItsTopLeftCornerInScreenCoordinates) {
    Window& window = *outlets.privacyAssistant;
    const Rect before = window.frame();
    EXPECT_GE(before.size.width, 440);
    EXPECT_GE(before.size.height, 280);
    // The origin is set before the window is shown; the frame must then report that same top-left
    // corner, 300 by 40, once visible.
    window.setFrameOrigin({300, 40});
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(window.frame().origin.x, 300);
    EXPECT_EQ(window.frame().origin.y, 40);
    window.close();
    EXPECT_FALSE(dialog()->isVisible());
}

TEST_F(PrivacyAssistantWindowTest, StepPictureAndLinkTitle) {
    auto* picture = child<QLabel>("imageView");
    ASSERT_TRUE(picture);
    // The picture starts at the first step, and the "imageName" property follows each setImage; a
    // non-null pixmap shows the named image was actually found and loaded.
    EXPECT_EQ(picture->property("imageName").toString(), "full_disk_access_1");
    outlets.imageView->setImage("full_disk_access_4");
    EXPECT_EQ(picture->property("imageName").toString(), "full_disk_access_4");
    EXPECT_FALSE(picture->pixmap().isNull());

    outlets.moreInfoButton->setAttributedTitle(hyperlink("More Info"));
    auto* link = child<QPushButton>("moreInfoButton");
    EXPECT_EQ(link->text(), "More Info");
    EXPECT_TRUE(link->font().underline());
    // The link title is drawn underlined in the colour rgb(0, 128, 255).
    EXPECT_EQ(link->palette().color(QPalette::ButtonText).rgb(), qRgb(0, 128, 255));
}

// Built when first needed, with what the controller set before.
TEST_F(PrivacyAssistantWindowTest, WhatIsSetBeforeTheWindowIsBuiltShowsInIt) {
    // Counts top-level QDialogs, so that setting the picture and link title leaves the count
    // unchanged, while asking for the frame raises it by one and the new dialog shows the values
    // set earlier.
    const auto dialogs = [] {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += qobject_cast<QDialog*>(w) != nullptr;
        return count;
    };
    const int before = dialogs();
    outlets.imageView->setImage("full_disk_access_6");
    outlets.moreInfoButton->setAttributedTitle(hyperlink("More Info"));
    EXPECT_EQ(dialogs(), before);

    EXPECT_GE(outlets.privacyAssistant->frame().size.width, 440);
    EXPECT_EQ(dialogs(), before + 1);
    auto* picture = child<QLabel>("imageView");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->property("imageName").toString(), "full_disk_access_6");
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(picture->accessibleDescription().startsWith("Step 3: drag rsync"));
    EXPECT_EQ(child<QPushButton>("moreInfoButton")->text(), "More Info");
}

TEST_F(PrivacyAssistantWindowTest, EscapePutsItAwayAndEveryButtonIsReachedWithTab) {
    std::set<QString> reached;
    // Follows the focus chain from the dialog until it returns to it, keeping the names of enabled
    // widgets that Tab can reach.
    for (QWidget* w = dialog()->nextInFocusChain(); w != dialog(); w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) reached.insert(w->objectName());
    }
    for (const char* name : {"openSecPrivButton", "showCronButton", "showRsyncButton",
                             "showSystemPreferencesButton", "moreInfoButton", "closeButton"})
        EXPECT_TRUE(reached.count(name)) << name;

    outlets.privacyAssistant->makeKeyAndOrderFront();
    // Escape must both hide the dialog and send exactly one PrivacyAssistantDismissed, so the
    // controller learns the window went away.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(sent, std::vector<Action>{Action::PrivacyAssistantDismissed});
}

TEST_F(PrivacyAssistantWindowTest, ThePictureSaysWhatItShows) {
    auto* picture = child<QLabel>("imageView");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->accessibleName(), "Step picture");
    EXPECT_TRUE(picture->accessibleDescription().startsWith("Four steps"));
    outlets.imageView->setImage("full_disk_access_6");
    EXPECT_TRUE(picture->accessibleDescription().startsWith("Step 3: drag rsync"));
}

// The window manager is asked for a title and a close button only: the
// windows have a fixed size.
bool titleAndCloseOnly(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    // CustomizeWindowHint is required so that only the listed hints apply; with it, the title and
    // close hints must be set and the minimise and maximise hints absent.
    return flags.testFlag(Qt::CustomizeWindowHint) && flags.testFlag(Qt::WindowTitleHint) &&
           flags.testFlag(Qt::WindowCloseButtonHint) &&
           !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
           !flags.testFlag(Qt::WindowMaximizeButtonHint);
}

TEST_F(PrivacyAssistantWindowTest, HasNoMinimiseOrMaximiseButtonAndTheApplicationsIcon) {
    EXPECT_TRUE(titleAndCloseOnly(*dialog()));
    EXPECT_FALSE(dialog()->windowIcon().isNull());
}

TEST(Alert, IsTitledByWhatItAsksWithoutMinimiseOrMaximise) {
    Alert alert;
    alert.title = "Stop the backup?";
    alert.buttonTitles = {"Continue", "Stop"};
    QString title;
    bool flagsRight = false;
    bool hasIcon = false;
    // runModalAlert blocks in its own event loop; the zero-delay timer fires inside that loop,
    // once the box is the active modal widget, records what it shows and closes it so
    // runModalAlert returns.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_TRUE(box);
        title = box->windowTitle();
        flagsRight = titleAndCloseOnly(*box);
        hasIcon = !box->windowIcon().isNull();
        box->close();
    });
    runModalAlert(alert);
    EXPECT_EQ(title, "Stop the backup?");
    EXPECT_TRUE(flagsRight);
    EXPECT_TRUE(hasIcon);  // the application's, though the application has none set
}

TEST(Alert, TheChosenButtonsIndexAndEscapeChoosesTheFirst) {
    Alert alert;
    alert.messageText = "A backup is in progress.";
    alert.informativeText = "Stop it?";
    alert.buttonTitles = {"Continue", "Stop"};
    struct Case {
        const char* press;  // a button's text, or nullptr for Escape
        int answer;
    };
    // The answer is the pressed button's index in buttonTitles: "Stop" gives 1, "Continue" gives
    // 0, and Escape also gives 0, the first button.
    for (const Case& c : {Case{"Stop", 1}, Case{"Continue", 0}, Case{nullptr, 0}}) {
        QString seenText, seenInformative;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            seenText = box->text();
            seenInformative = box->informativeText();
            seenIcon = box->icon();
            EXPECT_EQ(box->defaultButton()->text(), "Continue");
            if (!c.press) {
                // reject() stands in for pressing Escape.
                box->reject();
                return;
            }
            for (QAbstractButton* button : box->buttons())
                if (button->text() == c.press) button->click();
        });
        EXPECT_EQ(runModalAlert(alert), c.answer) << (c.press ? c.press : "Escape");
        EXPECT_EQ(seenText, "A backup is in progress.");
        EXPECT_EQ(seenInformative, "Stop it?");
        EXPECT_EQ(seenIcon, QMessageBox::Warning);
    }
}

}  // namespace
}  // namespace vx
