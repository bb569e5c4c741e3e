#include "privacy_assistant_window.h"

#include <QFontDatabase>
#include <QPalette>
#include <QPushButton>

#include "images.h"
#include "log.h"
#include "ui_privacy_assistant.h"

namespace vx {
namespace {

// The buttons of the interface file and the actions they send.
struct ButtonAction {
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

}  // namespace

PrivacyAssistantOutlets loadPrivacyAssistantWindow(ActionSender send) {
    auto dialog = std::make_unique<QDialog>();
    Ui::PrivacyAssistant ui;
    ui.setupUi(dialog.get());
    for (const ButtonAction& wiring : kButtonActions) {
        auto* button = dialog->findChild<QAbstractButton*>(wiring.outlet);
        if (!button) continue;
        QObject::connect(button, &QAbstractButton::clicked, button, [send, action = wiring.action] {
            if (send) send(action);
        });
    }
    // The window's size is its layout's from the start: placing it before it
    // is first shown needs it.
    dialog->adjustSize();

    auto imageView = std::make_shared<QtImageView>(ui.imageView);
    imageView->setImage(ui.imageView->property("imageName").toString().toStdString());
    auto moreInfoButton = std::make_shared<QtButton>(ui.moreInfoButton);
    return {std::make_shared<QtWindow>(std::move(dialog)), std::move(imageView),
            std::move(moreInfoButton)};
}

void setAttributedTitle(QAbstractButton& button, const AttributedString& title) {
    button.setText(QString::fromStdString(title.string).replace('&', "&&"));
    if (title.font == FontRole::SystemStandard)
        button.setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    QFont font = button.font();
    font.setUnderline(title.underlineStyle != UnderlineStyle::None);
    button.setFont(font);
    const Color& c = title.foregroundColor;
    const QColor colour = QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                                           static_cast<float>(c.blue), static_cast<float>(c.alpha));
    QPalette palette = button.palette();
    for (const auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, colour);
    button.setPalette(palette);
    // Styles that draw button text their own way still take the colour from here.
    button.setStyleSheet(QString("QPushButton { color: %1; border: none; padding: 2px; }")
                             .arg(colour.name(QColor::HexArgb)));
    button.setToolTip(QString::fromStdString(title.link));
}

QtWindow::~QtWindow() = default;

Rect QtWindow::frame() const {
    const QRect frame = dialog_->frameGeometry();
    return {{frame.x(), frame.y()}, {frame.width(), frame.height()}};
}

void QtWindow::setFrameOrigin(Point origin) {
    dialog_->move(origin.x, origin.y);
}

void QtWindow::makeKeyAndOrderFront() {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    const QRect frame = dialog_->frameGeometry();
    qCInfo(lcMonitor).noquote() << QString("assistant shown at %1,%2 size %3x%4")
                                       .arg(frame.x())
                                       .arg(frame.y())
                                       .arg(frame.width())
                                       .arg(frame.height());
}

void QtWindow::close() {
    dialog_->close();
    qCInfo(lcMonitor) << "assistant closed";
}

void QtImageView::setImage(const std::string& imageName) {
    if (!label_) return;
    const QIcon image = namedImage(imageName);
    label_->setProperty("imageName", QString::fromStdString(imageName));
    label_->setPixmap(image.pixmap(label_->minimumSize(), label_->devicePixelRatioF()));
    qCInfo(lcMonitor).noquote() << "assistant picture" << QString::fromStdString(imageName);
}

void QtButton::setAttributedTitle(const AttributedString& title) {
    if (button_) vx::setAttributedTitle(*button_, title);
}

}  // namespace vx
