// Mirrors the core's menu model into QMenus and QActions, and reports the
// user's doings with them back to core.
#pragma once

#include <QMenu>
#include <functional>
#include <map>
#include <memory>

#include "menu_model.h"

namespace vx {

struct MenuCallbacks {
    std::function<void(Menu*)> willOpen;
    std::function<void(Menu*)> didClose;
    std::function<void(MenuItem&)> chosen;
};

class MenuMirror : public MenuObserver {
  public:
    MenuMirror(Menu& model, MenuCallbacks callbacks);
    ~MenuMirror() override;
    MenuMirror(const MenuMirror&) = delete;
    MenuMirror& operator=(const MenuMirror&) = delete;

    QMenu* menu() const { return root_; }
    // How many of the mirrored menus are open now.
    int openMenus() const { return openMenus_; }

    void itemChanged(MenuItem& item) override;
    void submenuChanged(MenuItem& item) override;

  private:
    QMenu* build(Menu& model);
    void forget(QMenu* menu);
    void apply(MenuItem& item, QAction* action);

    Menu& model_;
    MenuCallbacks callbacks_;
    QMenu* root_ = nullptr;
    std::map<MenuItem*, QAction*> actions_;
    std::map<MenuItem*, QMenu*> submenus_;
    int openMenus_ = 0;
};

}  // namespace vx
