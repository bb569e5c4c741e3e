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
// A panel that is sent a new layout while it opens the menu may close it, so
// an item that keeps a place for a submenu has one from the start: what comes
// and goes is the submenu's items, and the item is disabled while it is empty.
//
// Panels that draw the menu themselves say when it opens but not always when
// it closes. Until a panel has once said that a menu closed, a menu that
// opened without a window of its own is taken as closed a while after its
// last opening; a panel that says so keeps its menu open until it does.
//
// A panel may open the exported menu by itself (GNOME Shell's, when the item
// appears): where one does, an opening is taken as a person's look only once
// the panel says the menu closed again or an item is chosen.
//
// Labels are cut in the middle beyond kLongestLabel characters, the whole
// text in the item's tooltip. An exported menu is read with "_" as the mark
// of a keyboard accelerator (or, by GNOME Shell, with only its first "_"
// taken as one), Qt's own with "&": each gets the title escaped its way, so
// that every one shows the text exactly.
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

// How a panel that draws the menu from its export reads the labels.
enum class ExportedLabels {
    // As dbusmenu says: "_" marks the accelerator, "__" shows one "_".
    Dbusmenu,
    // Only the first "_" that stands before another character is a mark
    // (and dropped); every other character shows as it is.
    FirstMarkOnly,
};

struct MenuCallbacks {
    // Any mirrored menu opens or closes (the menu's delegate is told as well);
    // each opening is followed by one closing.
    std::function<void(Menu*)> willOpen;
    std::function<void(Menu*)> didClose;
    std::function<void(MenuItem&)> chosen;
    // A person has seen the status menu: it opened where a person opens it,
    // or was closed or chosen from.
    std::function<void()> seen;
    // Whether Alt is held now; the keyboard's state when empty.
    std::function<bool()> optionKeyHeld;
};

class MenuMirror : public MenuObserver {
  public:
    // How long a menu drawn by a panel that never says it closed counts as
    // open after it last opened.
    static constexpr std::chrono::milliseconds kUnseenMenuOpenFor{4000};
    // Labels longer than this many characters are cut in the middle.
    static constexpr int kLongestLabel = 60;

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
    // Whether a panel has said that a menu it drew closed.
    bool hostReportsClosing() const { return hostReportsClosing_; }
    // Labels written for a panel that draws the menu from its export, or
    // for Qt's own menus (the default).
    void setExported(bool exported, ExportedLabels reading = ExportedLabels::Dbusmenu);
    // The panel opens the exported menu by itself at times.
    void setPanelOpensUnasked(bool unasked) { panelOpensUnasked_ = unasked; }
    // Shows the status menu as a window of its own, its labels written for
    // Qt's own menus while it is on screen; whether it could be shown (not
    // while another program holds the pointer and keyboard on X11).
    bool popup(const QPoint& at);

    void itemChanged(MenuItem& item) override;
    void submenuChanged(MenuItem& item) override;
    void itemAdded(MenuItem& item) override;
    void itemRemoved(MenuItem& item) override;

  private:
    // Without a model: an empty menu that keeps a submenu's place.
    QMenu* build(Menu* model, QMenu* parent);
    // A new action for the item, before `before` (at the end when null).
    QAction* addAction(QMenu* menu, MenuItem& item, QAction* before);
    void removeAction(QAction* action);
    void dropSubmenu(QMenu* sub);
    void apply(MenuItem& item, QAction* action);
    void opened(QMenu* menu);
    // The menu says it hides: its own window did, or a panel said it closed.
    void hidden(QMenu* menu);
    void closed(QMenu* menu);
    // Empties a submenu kept in its item's place; it stays attached.
    void emptyKeptSubmenu(QMenu* sub);
    void relabel();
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
    std::set<QMenu*> windows_;  // shown as windows of their own
    std::unique_ptr<QObject> windowWatch_;
    QTimer unseenTimer_;
    bool optionHeld_ = false;  // as the status menu last opened
    bool alternatesPlain_ = false;
    bool hostReportsClosing_ = false;
    bool exported_ = false;
    ExportedLabels reading_ = ExportedLabels::Dbusmenu;
    bool panelOpensUnasked_ = false;
    bool ownWindow_ = false;  // the status menu is on screen as a window
};

// The label an action shows: cut in the middle beyond `longest` characters.
QString shortenedLabel(const QString& title, int longest = MenuMirror::kLongestLabel);
// The action text that shows `label` exactly: in Qt's own menus, where "&"
// marks a mnemonic; or in a menu exported over D-Bus, where Qt turns the
// first "&" into the "_" that marks an accelerator there, and the panel
// reads "_" as `reading` says.
QString ownMenuText(const QString& label);
QString exportedMenuText(const QString& label, ExportedLabels reading = ExportedLabels::Dbusmenu);

}  // namespace vx
