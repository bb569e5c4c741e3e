// The privacy assistant window, loaded from its interface file
// (privacy_assistant.ui), and the outlets the controller uses.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform.h"

namespace vx {

// The window's buttons send their actions here.
using ActionSender = std::function<void(Action)>;

// The outlets of the assistant. The window itself, with its widgets, style
// sheets and step pictures (a few megabytes), is built from its interface
// file only when the controller first needs it: most sessions never show it.
// What the controller sets before then (the step picture, the link's title)
// is kept and given to the window when it is built.
PrivacyAssistantOutlets loadPrivacyAssistantWindow(ActionSender send);

// The title styles of a link on a button: colour, underline, font.
void setAttributedTitle(QAbstractButton& button, const AttributedString& title);

// The window once built, and what it is to show.
class PrivacyAssistantDialog {
  public:
    explicit PrivacyAssistantDialog(ActionSender send) : send_(std::move(send)) {}
    ~PrivacyAssistantDialog();
    // Built at the first call.
    QDialog& dialog();
    bool built() const { return dialog_ != nullptr; }
    void setImage(const std::string& imageName);
    void setMoreInfoTitle(const AttributedString& title);

  private:
    void showImage();

    ActionSender send_;
    std::unique_ptr<QDialog> dialog_;
    QPointer<QLabel> imageLabel_;
    QPointer<QAbstractButton> moreInfoButton_;
    std::string imageName_;
    std::optional<AttributedString> moreInfoTitle_;
};

class QtWindow : public Window {
  public:
    explicit QtWindow(std::shared_ptr<PrivacyAssistantDialog> assistant)
        : assistant_(std::move(assistant)) {}
    ~QtWindow() override;
    Rect frame() const override;
    void setFrameOrigin(Point origin) override;
    void makeKeyAndOrderFront() override;
    void close() override;
    // Builds the window if it is not yet.
    QDialog* dialog() const { return &assistant_->dialog(); }

  private:
    std::shared_ptr<PrivacyAssistantDialog> assistant_;
};

class QtImageView : public ImageView {
  public:
    explicit QtImageView(std::shared_ptr<PrivacyAssistantDialog> assistant)
        : assistant_(std::move(assistant)) {}
    void setImage(const std::string& imageName) override { assistant_->setImage(imageName); }

  private:
    std::shared_ptr<PrivacyAssistantDialog> assistant_;
};

class QtButton : public Button {
  public:
    explicit QtButton(std::shared_ptr<PrivacyAssistantDialog> assistant)
        : assistant_(std::move(assistant)) {}
    void setAttributedTitle(const AttributedString& title) override {
        assistant_->setMoreInfoTitle(title);
    }

  private:
    std::shared_ptr<PrivacyAssistantDialog> assistant_;
};

}  // namespace vx
