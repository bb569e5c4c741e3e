// Mirrors the core's menu model into QMenus and QActions, and reports the
// user's doings with them back to core.
//
// Desktop menus have no alternate items: an item marked alternate for the
// Option key stands in for the item above it when Alt is held as the status
// menu opens, and is out of sight otherwise.
#pragma once

#include <QMenu>
#include <functional>
#include <map>
#include <memory>

#include "menu_model.h"

namespace vx {

struct MenuCallbacks {
    // Any mirrored menu opens or closes (the menu's delegate is told as well).
    std::function<void(Menu*)> willOpen;
    std::function<void(Menu*)> didClose;
    std::function<void(MenuItem&)> chosen;
    // Whether Alt is held now; the keyboard's state when empty.
    std::function<bool()> optionKeyHeld;
};

class MenuMirror : public MenuObserver {
  public:
    MenuMirror(Menu& model, MenuCallbacks callbacks);
    ~MenuMirror() override;
    MenuMirror(const MenuMirror&) = delete;
    MenuMirror& operator=(const MenuMirror&) = delete;

    QMenu* menu() const { return root_; }
    // The action that shows the item, if it is mirrored.
    QAction* actionOf(const MenuItem& item) const;

    void itemChanged(MenuItem& item) override;
    void submenuChanged(MenuItem& item) override;

  private:
    QMenu* build(Menu& model, QMenu* parent);
    void populate(QMenu* menu, Menu& model);
    // Reuses the menu's actions when the model has the same shape, else
    // builds its contents again; an open menu stays open either way.
    void replaceContents(QMenu* menu, Menu& model);
    void forget(QMenu* menu);
    void apply(MenuItem& item, QAction* action);
    void opened(QMenu* menu);
    void closed(QMenu* menu);
    void chosen(QAction* action);
    bool standsIn(const MenuItem& item) const;

    Menu& model_;
    MenuCallbacks callbacks_;
    QMenu* root_ = nullptr;
    std::map<MenuItem*, QAction*> actions_;
    std::map<QAction*, MenuItem*> items_;
    std::map<MenuItem*, QMenu*> submenus_;
    std::map<QMenu*, Menu*> models_;
    bool optionHeld_ = false;  // as the status menu last opened
};

}  // namespace vx
