// The privacy assistant window, loaded from its interface file
// (privacy_assistant.ui), and the outlets the controller uses.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform.h"

namespace vx {

// The window's buttons send their actions here.
using ActionSender = std::function<void(Action)>;

PrivacyAssistantOutlets loadPrivacyAssistantWindow(ActionSender send);

// The title styles of a link on a button: colour, underline, font.
void setAttributedTitle(QAbstractButton& button, const AttributedString& title);

class QtWindow : public Window {
  public:
    explicit QtWindow(std::unique_ptr<QDialog> dialog) : dialog_(std::move(dialog)) {}
    ~QtWindow() override;
    Rect frame() const override;
    void setFrameOrigin(Point origin) override;
    void makeKeyAndOrderFront() override;
    void close() override;
    QDialog* dialog() const { return dialog_.get(); }

  private:
    std::unique_ptr<QDialog> dialog_;
};

class QtImageView : public ImageView {
  public:
    explicit QtImageView(QLabel* label) : label_(label) {}
    void setImage(const std::string& imageName) override;

  private:
    QPointer<QLabel> label_;
};

class QtButton : public Button {
  public:
    explicit QtButton(QAbstractButton* button) : button_(button) {}
    void setAttributedTitle(const AttributedString& title) override;

  private:
    QPointer<QAbstractButton> button_;
};

}  // namespace vx
