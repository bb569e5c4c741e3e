// The monitor's menus as plain data. Core builds and changes them; the Qt side
// mirrors every change into its own menus through a MenuObserver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class Menu;
class MenuItem;

enum class Action {
    None,
    ShowDetails,
    ShowHistory,
    OpenVX,
    AbortBackup,
    DoNotDisturb,
    UpdateDoNotDisturbMenu,
    ShowPrivacyAssistant,
    Quit,
    // The privacy assistant's buttons.
    ShowSecPrivPrefs,
    ShowCron,
    ShowRsync,
    ShowSystemPreferences,
    OpenMoreInfoWebPage,
    ClosePrivacyAssistant,
    // The assistant's window was closed by other means than its button.
    PrivacyAssistantDismissed,
};

enum class ItemState { Off, On, Mixed };

// Items the controller never looks up by tag carry this one.
inline constexpr int kNoTag = -1;

// The Option key as a key-equivalent modifier mask.
inline constexpr std::uint32_t kOptionKeyMask = 0x80000;

class MenuObserver {
  public:
    virtual ~MenuObserver() = default;
    virtual void itemChanged(MenuItem& item) = 0;
    // The item's submenu was attached, replaced or removed.
    virtual void submenuChanged(MenuItem& item) = 0;
    // An item was added at the end of its menu, after the observer was set.
    virtual void itemAdded(MenuItem& item) = 0;
    // The item is about to be removed from its menu.
    virtual void itemRemoved(MenuItem& item) = 0;
};

// Told when a menu it is the delegate of opens or closes.
class MenuDelegate {
  public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu* menu) = 0;
    virtual void menuDidClose(Menu* menu) = 0;
};

class MenuItem {
  public:
    MenuItem(std::string title, Action action, int tag = kNoTag);
    static std::unique_ptr<MenuItem> separator();

    int tag() const { return tag_; }
    const std::string& title() const { return title_; }
    const std::string& image() const { return image_; }  // empty: no image
    // Shown while the pointer rests on the item; empty: none.
    const std::string& toolTip() const { return toolTip_; }
    bool isEnabled() const { return enabled_; }
    bool isHidden() const { return hidden_; }
    ItemState state() const { return state_; }
    bool isAlternate() const { return alternate_; }
    std::uint32_t keyEquivalentModifierMask() const { return modifierMask_; }
    Action action() const { return action_; }
    bool isSeparator() const { return separator_; }
    Menu* submenu() const { return submenu_.get(); }
    Menu* menu() const { return menu_; }
    // A submenu comes and goes on this item: mirrors keep a place for one.
    bool keepsSubmenuPlace() const { return keepsSubmenuPlace_; }
    void setKeepsSubmenuPlace(bool keeps) { keepsSubmenuPlace_ = keeps; }

    void setTitle(const std::string& title);
    void setImage(const std::string& image);
    void setToolTip(const std::string& toolTip);
    void setEnabled(bool enabled);
    void setHidden(bool hidden);
    void setState(ItemState state);
    void setAlternate(bool alternate);
    void setKeyEquivalentModifierMask(std::uint32_t mask);
    // Takes shared ownership; an empty pointer removes the submenu.
    void setSubmenu(std::shared_ptr<Menu> submenu);

  private:
    friend class Menu;
    void changed();

    int tag_ = kNoTag;
    std::string title_;
    std::string image_;
    std::string toolTip_;
    bool enabled_ = true;
    bool hidden_ = false;
    ItemState state_ = ItemState::Off;
    bool alternate_ = false;
    std::uint32_t modifierMask_ = 0;
    Action action_ = Action::None;
    bool separator_ = false;
    std::shared_ptr<Menu> submenu_;
    bool keepsSubmenuPlace_ = false;
    Menu* menu_ = nullptr;
};

class Menu {
  public:
    explicit Menu(std::string title = {});

    const std::string& title() const { return title_; }
    MenuItem& addItem(std::unique_ptr<MenuItem> item);
    MenuItem& addItem(std::string title, Action action, int tag = kNoTag);
    void addSeparator();
    // Removes the last item (nothing when there is none).
    void removeLastItem();

    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }
    // The first item with that tag, or null.
    MenuItem* itemWithTag(int tag) const;

    // The observer is shared by every submenu attached below this menu.
    void setObserver(MenuObserver* observer);
    MenuObserver* observer() const { return observer_; }

    void setDelegate(MenuDelegate* delegate) { delegate_ = delegate; }
    MenuDelegate* delegate() const { return delegate_; }

  private:
    std::string title_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    MenuObserver* observer_ = nullptr;
    MenuDelegate* delegate_ = nullptr;
};

}  // namespace vx
