/*
 * Builds the privacy assistant dialog from its generated interface class only on first use, and
 * serves it through three outlets that share one PrivacyAssistantDialog. A step picture or link
 * title set before that is stored and applied when dialog() builds the window; afterwards it goes
 * straight to the widgets. The buttons, found by object name, send their actions through the
 * ActionSender, and a rejected dialog sends a dismissal. setAttributedTitle styles a button as a
 * link.
 */
#include "privacy_assistant_window.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QPushButton>

#include "alert.h"
#include "close_after_frame.h"
#include "images.h"
#include "log.h"
#include "qt_platform.h"
#include "ui_privacy_assistant.h"

namespace vx {
namespace {

// The buttons of the interface file and the actions they send.
struct ButtonAction {
    // An object name looked up with findChild; a name the interface file lacks leaves its action
    // unwired.
    const char* outlet;
    Action action;
};
constexpr ButtonAction kButtonActions[] = {
    {"openSecPrivButton", Action::ShowSecPrivPrefs},
    {"showCronButton", Action::ShowCron},
    {"showRsyncButton", Action::ShowRsync},
    {"showSystemPreferencesButton", Action::ShowSystemPreferences},
    {"moreInfoButton", Action::OpenMoreInfoWebPage},
    {"closeButton", Action::ClosePrivacyAssistant},
};

// What each step picture shows, for those who cannot see it.
struct StepDescription {
    const char* imageName;
    const char* description;
};
// Only these six pictures have descriptions; any other name gets an empty one.
constexpr StepDescription kStepDescriptions[] = {
    {"full_disk_access_1",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Four steps: open Full Disk Access, then add cron, rsync and System "
                       "Preferences to its list.")},
    {"full_disk_access_2",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Step 1: the Full Disk Access list is open in Security & Privacy.")},
    {"full_disk_access_4",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Step 2: drag cron from the file viewer into the Full Disk Access list.")},
    {"full_disk_access_6",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Step 3: drag rsync from the file viewer into the Full Disk Access list.")},
    {"full_disk_access_8",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Step 4: drag System Preferences from the file viewer into the Full Disk "
                       "Access list.")},
    {"full_disk_access_9",
     QT_TRANSLATE_NOOP("PrivacyAssistant",
                       "Done: cron, rsync and System Preferences are in the Full Disk Access "
                       "list.")},
};

QString stepDescription(const std::string& imageName) {
    for (const StepDescription& step : kStepDescriptions) {
        // Translated at each call, so the description is in the language loaded when the picture
        // is shown.
        if (imageName == step.imageName)
            return QCoreApplication::translate("PrivacyAssistant", step.description);
    }
    return {};
}

}  // namespace

PrivacyAssistantOutlets loadPrivacyAssistantWindow(ActionSender send) {
    // The dialog lives as long as any of the three outlets holds it.
    auto assistant = std::make_shared<PrivacyAssistantDialog>(std::move(send));
    return {std::make_shared<QtWindow>(assistant), std::make_shared<QtImageView>(assistant),
            std::make_shared<QtButton>(assistant)};
}

PrivacyAssistantDialog::~PrivacyAssistantDialog() = default;

QDialog& PrivacyAssistantDialog::dialog() {
    if (dialog_) return *dialog_;
    dialog_ = std::make_unique<ClosesAfterFrame<QDialog>>();
    // The generated class is local; its widgets belong to the dialog, and the label and button are
    // kept in QPointer fields that turn null if those widgets are destroyed.
    Ui::PrivacyAssistant ui;
    ui.setupUi(dialog_.get());
    keepTitleAndCloseButton(*dialog_);
    setApplicationIcon(*dialog_);
    for (const ButtonAction& wiring : kButtonActions) {
        auto* button = dialog_->findChild<QAbstractButton*>(wiring.outlet);
        if (!button) continue;
        // The sender is captured by value; an empty one makes the click do nothing.
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [send = send_, action = wiring.action] {
                             if (send) send(action);
                         });
    }
    // Escape and the window's close button put it away; so does the close
    // that the close button's action asks for, which core tells apart.
    QObject::connect(dialog_.get(), &QDialog::rejected, dialog_.get(), [send = send_] {
        if (send) send(Action::PrivacyAssistantDismissed);
    });
    imageLabel_ = ui.imageView;
    moreInfoButton_ = ui.moreInfoButton;
    // The interface file names the first step's picture.
    if (imageName_.empty())
        imageName_ = ui.imageView->property("imageName").toString().toStdString();
    // Runs after both pointers are set, so a picture chosen before building is shown now.
    showImage();
    // A title set before building is applied now; with none set, the interface file's own stays.
    if (moreInfoTitle_ && moreInfoButton_)
        vx::setAttributedTitle(*moreInfoButton_, *moreInfoTitle_);
    // The window's size is its layout's from the start: placing it before it
    // is first shown needs it.
    dialog_->adjustSize();
    return *dialog_;
}

void PrivacyAssistantDialog::setImage(const std::string& imageName) {
    imageName_ = imageName;
    if (dialog_) showImage();
}

void PrivacyAssistantDialog::setMoreInfoTitle(const AttributedString& title) {
    moreInfoTitle_ = title;
    // Null until the dialog is built, so the title is then only stored for dialog() to apply.
    if (moreInfoButton_) vx::setAttributedTitle(*moreInfoButton_, title);
}

void PrivacyAssistantDialog::showImage() {
    if (!imageLabel_) return;
    const QIcon image = namedImage(imageName_);
    imageLabel_->setProperty("imageName", QString::fromStdString(imageName_));
    imageLabel_->setAccessibleDescription(stepDescription(imageName_));
    // Drawn at the label's minimum size times the screen's pixel ratio: a 300 by 200 minimum at
    // ratio 2 asks for up to 600 by 400 pixels.
    imageLabel_->setPixmap(
        image.pixmap(imageLabel_->minimumSize(), imageLabel_->devicePixelRatioF()));
    qCInfo(lcMonitor).noquote() << "assistant picture" << imageDrawing(imageName_);
}

void setAttributedTitle(QAbstractButton& button, const AttributedString& title) {
    // Ampersands are doubled so Qt shows them rather than taking them as shortcut marks: "Terms &
    // Help" becomes "Terms && Help".
    button.setText(QString::fromStdString(title.string).replace('&', "&&"));
    if (title.font == FontRole::SystemStandard)
        button.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    // Read after the optional system font, so the underline is added to whichever font the button
    // now has.
    QFont font = button.font();
    font.setUnderline(title.underlineStyle != UnderlineStyle::None);
    button.setFont(font);
    const Color& c = title.foregroundColor;
    const QColor colour = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                           static_cast<float>(c.blue), static_cast<float>(c.alpha));
    // The colour is set in three roles, since styles differ in which one they draw button text
    // with.
    QPalette palette = button.palette();
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, colour);
    button.setPalette(palette);
    // Styles that draw button text their own way still take the colour from here.
    // Reached with Tab like the other buttons, it shows a frame while it has the focus.
    button.setStyleSheet(QString("QPushButton { color: %1; border: 1px solid transparent; "
                                 "padding: 2px; } QPushButton:focus { border: 1px dotted %1; }")
                             .arg(colour.name(QColor::HexArgb)));
    button.setToolTip(QString::fromStdString(title.link));
}

QtWindow::~QtWindow() = default;

// Calling this builds the window if needed; the frame geometry includes the window decorations.
Rect QtWindow::frame() const {
    const QRect frame = dialog()->frameGeometry();
    return {{frame.x(), frame.y()}, {frame.width(), frame.height()}};
}

// Off Wayland this builds the window if it was not yet.
void QtWindow::setFrameOrigin(Point origin) {
    // On Wayland the compositor places it.
    if (!onWayland()) dialog()->move(origin.x, origin.y);
}

void QtWindow::makeKeyAndOrderFront() {
    QDialog* dialog = this->dialog();
    // Builds the window on first use; raise and activateWindow come after show, once it is on
    // screen.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    const QRect frame = dialog->frameGeometry();
    qCInfo(lcMonitor).noquote() << QString("assistant shown at %1,%2 size %3x%4")
                                       .arg(frame.x())
                                       .arg(frame.y())
                                       .arg(frame.width())
                                       .arg(frame.height());
}

void QtWindow::close() {
    // A window never built was never shown.
    if (assistant_->built()) assistant_->dialog().close();
    // Logged whether or not a window existed to close.
    qCInfo(lcMonitor) << "assistant closed";
}

}  // namespace vx
