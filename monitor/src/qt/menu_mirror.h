// Mirrors the core's menu model into QMenus and QActions, and reports the
// user's doings with them back to core.
//
// Desktop menus have no alternate items: an item marked alternate for the
// Option key stands in for the item above it when Alt is held as the status
// menu opens, and is out of sight otherwise. Where Alt cannot be read, the
// alternate can be shown plainly, below the item it stands in for.
//
// A change touches only the actions of the items that changed. An item whose
// submenu comes or goes gets a new action in its place: panels that draw the
// menu from its export hear of a new layout only when actions come and go.
//
// Panels that draw the menu themselves say when it opens but not always when
// it closes: a menu that opened without a window of its own is taken as
// closed a while after its last opening.
#pragma once

#include <QMenu>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "menu_model.h"

namespace vx {

struct MenuCallbacks {
    // Any mirrored menu opens or closes (the menu's delegate is told as well);
    // each opening is followed by one closing.
    std::function<void(Menu*)> willOpen;
    std::function<void(Menu*)> didClose;
    std::function<void(MenuItem&)> chosen;
    // Whether Alt is held now; the keyboard's state when empty.
    std::function<bool()> optionKeyHeld;
};

class MenuMirror : public MenuObserver {
  public:
    // How long a menu drawn by the panel counts as open after it last opened.
    static constexpr std::chrono::milliseconds kUnseenMenuOpenFor{4000};

    MenuMirror(Menu& model, MenuCallbacks callbacks);
    ~MenuMirror() override;
    MenuMirror(const MenuMirror&) = delete;
    MenuMirror& operator=(const MenuMirror&) = delete;

    QMenu* menu() const { return root_; }
    // The action that shows the item, if it is mirrored.
    QAction* actionOf(const MenuItem& item) const;

    // Alternates shown as items of their own, for desktops where the
    // keyboard's state cannot be read.
    void setAlternatesShownPlainly(bool plainly);
    void setUnseenMenuOpenFor(std::chrono::milliseconds duration) {
        unseenTimer_.setInterval(duration);
    }
    // Closes every open menu that has no window on screen.
    void closeUnseenMenus();

    void itemChanged(MenuItem& item) override;
    void submenuChanged(MenuItem& item) override;
    void itemAdded(MenuItem& item) override;
    void itemRemoved(MenuItem& item) override;

  private:
    QMenu* build(Menu& model, QMenu* parent);
    // A new action for the item, before `before` (at the end when null).
    QAction* addAction(QMenu* menu, MenuItem& item, QAction* before);
    void removeAction(QAction* action);
    void dropSubmenu(QMenu* sub);
    void apply(MenuItem& item, QAction* action);
    void opened(QMenu* menu);
    void closed(QMenu* menu);
    void chosen(QAction* action);
    bool standsIn(const MenuItem& item) const;

    Menu& model_;
    MenuCallbacks callbacks_;
    QMenu* root_ = nullptr;
    std::map<const MenuItem*, QAction*> actions_;
    std::map<QAction*, MenuItem*> items_;
    std::map<QMenu*, Menu*> models_;
    std::map<const Menu*, QMenu*> menus_;
    std::set<QMenu*> open_;
    QTimer unseenTimer_;
    bool optionHeld_ = false;  // as the status menu last opened
    bool alternatesPlain_ = false;
};

}  // namespace vx
