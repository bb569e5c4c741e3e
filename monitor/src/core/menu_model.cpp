/*
 * Keeps menus as a tree of items that the Qt side mirrors through one shared observer. Each setter
 * changes its field only when the value differs and then notifies the observer of the item's menu,
 * so repeated equal calls send nothing. A menu owns its items, sets each item's back pointer when
 * adding it, and passes its observer down to every attached submenu.
 */
#include "menu_model.h"

#include <utility>

namespace vx {

MenuItem::MenuItem(std::string title, Action action, int tag)
    : tag_(tag), title_(std::move(title)), action_(action) {}

std::unique_ptr<MenuItem> MenuItem::separator() {
    auto item = std::make_unique<MenuItem>(std::string{}, Action::None);
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

void MenuItem::changed() {
    // Changes made before the item joins a menu, or while its menu has no observer, reach no one;
    // itemAdded later reports the item as it then stands.
    if (menu_ && menu_->observer()) menu_->observer()->itemChanged(*this);
}

void MenuItem::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    changed();
}

void MenuItem::setImage(const std::string& image) {
    if (image == image_) return;
    image_ = image;
    changed();
}

void MenuItem::setToolTip(const std::string& toolTip) {
    if (toolTip == toolTip_) return;
    toolTip_ = toolTip;
    changed();
}

void MenuItem::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed();
}

void MenuItem::setHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    changed();
}

void MenuItem::setState(ItemState state) {
    if (state == state_) return;
    state_ = state;
    changed();
}

void MenuItem::setAlternate(bool alternate) {
    if (alternate == alternate_) return;
    alternate_ = alternate;
    changed();
}

void MenuItem::setKeyEquivalentModifierMask(std::uint32_t mask) {
    if (mask == modifierMask_) return;
    modifierMask_ = mask;
    changed();
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu) {
    if (submenu == submenu_) return;
    submenu_ = std::move(submenu);
    MenuObserver* observer = menu_ ? menu_->observer() : nullptr;
    // An item not yet in a menu gives its submenu a null observer; Menu::addItem passes the real
    // one on when the item is added.
    if (submenu_) submenu_->setObserver(observer);
    if (observer) observer->submenuChanged(*this);
}

Menu::Menu(std::string title) : title_(std::move(title)) {}

MenuItem& Menu::addItem(std::unique_ptr<MenuItem> item) {
    item->menu_ = this;
    // The submenu gets the observer before itemAdded, so the mirror can follow the submenu from
    // the start.
    if (item->submenu_) item->submenu_->setObserver(observer_);
    items_.push_back(std::move(item));
    if (observer_) observer_->itemAdded(*items_.back());
    return *items_.back();
}

MenuItem& Menu::addItem(std::string title, Action action, int tag) {
    return addItem(std::make_unique<MenuItem>(std::move(title), action, tag));
}

void Menu::addSeparator() {
    addItem(MenuItem::separator());
}

void Menu::removeLastItem() {
    if (items_.empty()) return;
    // The observer is told before pop_back, while the reference it gets still points to a live
    // item.
    if (observer_) observer_->itemRemoved(*items_.back());
    items_.pop_back();
}

MenuItem* Menu::itemWithTag(int tag) const {
    for (const auto& item : items_) {
        // Separators also carry kNoTag, and skipping them means kNoTag finds only an ordinary
        // untagged item.
        if (!item->isSeparator() && item->tag() == tag) return item.get();
    }
    return nullptr;
}

void Menu::setObserver(MenuObserver* observer) {
    observer_ = observer;
    for (const auto& item : items_) {
        // This recurses through nested submenus, so the whole tree ends up with one observer.
        if (item->submenu_) item->submenu_->setObserver(observer);
    }
}

}  // namespace vx
