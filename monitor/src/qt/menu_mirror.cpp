#include "menu_mirror.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include "images.h"

// Every change of a mirrored item, for the end-to-end tests; off unless
// QT_LOGGING_RULES asks for "vx.menu.debug=true".
Q_LOGGING_CATEGORY(lcMenu, "vx.menu", QtInfoMsg)

namespace vx {
namespace {

// '&' marks a mnemonic in Qt's menus.
QString menuText(const std::string& title) {
    return QString::fromStdString(title).replace('&', "&&");
}

// The item after this one in its menu, or null.
const MenuItem* nextItem(const MenuItem& item) {
    if (!item.menu()) return nullptr;
    const auto& items = item.menu()->items();
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i].get() == &item) return items[i + 1].get();
    }
    return nullptr;
}

MenuItem* previousItem(const MenuItem& item) {
    if (!item.menu()) return nullptr;
    const auto& items = item.menu()->items();
    for (std::size_t i = 1; i < items.size(); ++i) {
        if (items[i].get() == &item) return items[i - 1].get();
    }
    return nullptr;
}

// The image an action shows, so that an unchanged one is not set again.
constexpr const char* kImageProperty = "vxImage";

}  // namespace

MenuMirror::MenuMirror(Menu& model, MenuCallbacks callbacks)
    : model_(model), callbacks_(std::move(callbacks)) {
    unseenTimer_.setSingleShot(true);
    unseenTimer_.setInterval(kUnseenMenuOpenFor);
    QObject::connect(&unseenTimer_, &QTimer::timeout, &unseenTimer_,
                     [this] { closeUnseenMenus(); });
    root_ = build(model_, nullptr);
    model_.setObserver(this);
}

MenuMirror::~MenuMirror() {
    model_.setObserver(nullptr);
    delete root_;  // the submenus are its children
}

QAction* MenuMirror::actionOf(const MenuItem& item) const {
    const auto it = actions_.find(&item);
    return it == actions_.end() ? nullptr : it->second;
}

void MenuMirror::setAlternatesShownPlainly(bool plainly) {
    alternatesPlain_ = plainly;
    for (const auto& [action, item] : items_) {
        if (!action->isSeparator()) apply(*item, action);
    }
}

QMenu* MenuMirror::build(Menu& model, QMenu* parent) {
    auto* menu = new QMenu(menuText(model.title()), parent);
    // An item's tooltip says more than its title (why the last backup failed).
    menu->setToolTipsVisible(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { opened(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] { closed(menu); });
    models_[menu] = &model;
    menus_[&model] = menu;
    for (const auto& entry : model.items()) addAction(menu, *entry, nullptr);
    return menu;
}

QAction* MenuMirror::addAction(QMenu* menu, MenuItem& item, QAction* before) {
    auto* action = new QAction(menu);
    actions_[&item] = action;
    items_[action] = &item;
    if (item.isSeparator()) {
        action->setSeparator(true);
    } else {
        QObject::connect(action, &QAction::triggered, action, [this, action] { chosen(action); });
        apply(item, action);
        // The submenu is in place before the action joins the menu, so that
        // it is part of the layout the menu's export announces.
        if (item.submenu()) action->setMenu(build(*item.submenu(), menu));
    }
    menu->insertAction(before, action);
    return action;
}

void MenuMirror::removeAction(QAction* action) {
    if (QMenu* sub = action->menu()) {
        action->setMenu(nullptr);
        dropSubmenu(sub);
    }
    if (const auto it = items_.find(action); it != items_.end()) {
        if (const auto mapped = actions_.find(it->second);
            mapped != actions_.end() && mapped->second == action)
            actions_.erase(mapped);
        items_.erase(it);
    }
    if (auto* holder = qobject_cast<QMenu*>(action->parent())) holder->removeAction(action);
    // It may be the action whose choice led here.
    action->deleteLater();
}

void MenuMirror::dropSubmenu(QMenu* sub) {
    for (QAction* action : sub->actions()) removeAction(action);
    // An open menu that goes away is closed first, so that every opening
    // still has its closing.
    if (open_.count(sub)) closed(sub);
    if (const auto it = models_.find(sub); it != models_.end()) {
        if (menus_.count(it->second) && menus_[it->second] == sub) menus_.erase(it->second);
        models_.erase(it);
    }
    sub->hide();
    sub->deleteLater();
}

bool MenuMirror::standsIn(const MenuItem& item) const {
    return item.isAlternate() && !item.isHidden() && optionHeld_ &&
           (item.keyEquivalentModifierMask() & kOptionKeyMask) != 0;
}

void MenuMirror::apply(MenuItem& item, QAction* action) {
    action->setText(menuText(item.title()));
    action->setToolTip(QString::fromStdString(item.toolTip()));
    const QString image = QString::fromStdString(item.image());
    if (action->property(kImageProperty).toString() != image) {
        action->setProperty(kImageProperty, image);
        action->setIcon(image.isEmpty() ? QIcon() : namedImage(item.image()));
    }
    action->setEnabled(item.isEnabled());
    bool visible = !item.isHidden();
    if (!alternatesPlain_) {
        if (item.isAlternate() && !standsIn(item)) visible = false;
        if (const MenuItem* alternate = nextItem(item); alternate && standsIn(*alternate))
            visible = false;
    }
    action->setVisible(visible);
    action->setCheckable(item.state() != ItemState::Off || item.action() == Action::DoNotDisturb ||
                         item.action() == Action::UpdateDoNotDisturbMenu);
    action->setChecked(item.state() == ItemState::On);
}

void MenuMirror::itemChanged(MenuItem& item) {
    if (item.isSeparator()) return;
    if (auto it = actions_.find(&item); it != actions_.end()) {
        apply(item, it->second);
        qCDebug(lcMenu).noquote() << "item" << it->second->text()
                                  << (it->second->isChecked() ? "on" : "off")
                                  << (it->second->isEnabled() ? "enabled" : "disabled")
                                  << (it->second->isVisible() ? "shown" : "hidden");
    }
    // The item an alternate stands in for shows or hides with it.
    if (MenuItem* above = previousItem(item);
        above && !above->isSeparator() && item.isAlternate()) {
        if (auto it = actions_.find(above); it != actions_.end()) apply(*above, it->second);
    }
}

void MenuMirror::submenuChanged(MenuItem& item) {
    const auto it = actions_.find(&item);
    if (it == actions_.end()) return;
    QAction* old = it->second;
    auto* holder = qobject_cast<QMenu*>(old->parent());
    if (!holder) return;
    addAction(holder, item, old);
    removeAction(old);
    qCDebug(lcMenu).noquote() << "item" << menuText(item.title())
                              << (item.submenu() ? "has a submenu" : "has no submenu");
}

void MenuMirror::itemAdded(MenuItem& item) {
    const auto it = menus_.find(item.menu());
    if (it != menus_.end()) addAction(it->second, item, nullptr);
}

void MenuMirror::itemRemoved(MenuItem& item) {
    if (const auto it = actions_.find(&item); it != actions_.end()) removeAction(it->second);
}

void MenuMirror::opened(QMenu* menu) {
    const bool wasOpen = !open_.insert(menu).second;
    unseenTimer_.start();
    if (menu == root_) {
        optionHeld_ = !alternatesPlain_ &&
                      (callbacks_.optionKeyHeld
                           ? callbacks_.optionKeyHeld()
                           : (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0);
        qCDebug(lcMenu) << "status menu opens" << (optionHeld_ ? "with Alt held" : "");
        for (const auto& [action, item] : items_) {
            if (action->parent() == root_ && !action->isSeparator()) apply(*item, action);
        }
    }
    Menu* model = models_.count(menu) ? models_[menu] : nullptr;
    if (!wasOpen && callbacks_.willOpen) callbacks_.willOpen(model);
    if (model && model->delegate()) model->delegate()->menuNeedsUpdate(model);
}

void MenuMirror::closed(QMenu* menu) {
    if (!open_.erase(menu)) return;
    Menu* model = models_.count(menu) ? models_[menu] : nullptr;
    if (model && model->delegate()) model->delegate()->menuDidClose(model);
    if (callbacks_.didClose) callbacks_.didClose(model);
}

void MenuMirror::closeUnseenMenus() {
    for (QMenu* menu : std::vector<QMenu*>(open_.begin(), open_.end())) {
        if (!menu->isVisible()) {
            qCDebug(lcMenu) << "a menu drawn by the panel is taken as closed";
            closed(menu);
        }
    }
}

void MenuMirror::chosen(QAction* action) {
    const auto it = items_.find(action);
    if (it == items_.end()) return;
    if (callbacks_.chosen) callbacks_.chosen(*it->second);
    // A checkable action has toggled itself; the model decides its state.
    if (const auto again = items_.find(action); again != items_.end())
        apply(*again->second, action);
}

}  // namespace vx
