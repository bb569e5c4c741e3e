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

bool sameShape(const QMenu& menu, const Menu& model) {
    const QList<QAction*> actions = menu.actions();
    if (actions.size() != static_cast<qsizetype>(model.items().size())) return false;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const MenuItem& item = *model.items()[static_cast<std::size_t>(i)];
        if (actions[i]->isSeparator() != item.isSeparator() || actions[i]->menu() || item.submenu())
            return false;
    }
    return true;
}

}  // namespace

MenuMirror::MenuMirror(Menu& model, MenuCallbacks callbacks)
    : model_(model), callbacks_(std::move(callbacks)) {
    root_ = build(model_, nullptr);
    model_.setObserver(this);
}

MenuMirror::~MenuMirror() {
    model_.setObserver(nullptr);
    delete root_;  // the submenus are its children
}

QAction* MenuMirror::actionOf(const MenuItem& item) const {
    const auto it = actions_.find(const_cast<MenuItem*>(&item));
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MenuMirror::build(Menu& model, QMenu* parent) {
    auto* menu = new QMenu(menuText(model.title()), parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { opened(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] { closed(menu); });
    populate(menu, model);
    return menu;
}

void MenuMirror::populate(QMenu* menu, Menu& model) {
    models_[menu] = &model;
    for (const auto& entry : model.items()) {
        MenuItem& item = *entry;
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString());
        actions_[&item] = action;
        items_[action] = &item;
        QObject::connect(action, &QAction::triggered, action, [this, action] { chosen(action); });
        apply(item, action);
        if (item.submenu()) {
            QMenu* sub = build(*item.submenu(), menu);
            submenus_[&item] = sub;
            action->setMenu(sub);
        }
    }
}

void MenuMirror::replaceContents(QMenu* menu, Menu& model) {
    models_[menu] = &model;
    if (sameShape(*menu, model)) {
        const QList<QAction*> actions = menu->actions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            MenuItem& item = *model.items()[static_cast<std::size_t>(i)];
            if (item.isSeparator()) continue;
            std::erase_if(actions_, [&](const auto& e) { return e.second == actions[i]; });
            actions_[&item] = actions[i];
            items_[actions[i]] = &item;
            apply(item, actions[i]);
        }
        return;
    }
    forget(menu);
    menu->clear();
    populate(menu, model);
}

void MenuMirror::forget(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            forget(sub);
            std::erase_if(submenus_, [sub](const auto& e) { return e.second == sub; });
            models_.erase(sub);
            action->setMenu(nullptr);
            sub->deleteLater();
        }
        items_.erase(action);
        std::erase_if(actions_, [action](const auto& e) { return e.second == action; });
    }
}

bool MenuMirror::standsIn(const MenuItem& item) const {
    return item.isAlternate() && !item.isHidden() && optionHeld_ &&
           (item.keyEquivalentModifierMask() & kOptionKeyMask) != 0;
}

void MenuMirror::apply(MenuItem& item, QAction* action) {
    action->setText(menuText(item.title()));
    action->setIcon(item.image().empty() ? QIcon() : namedImage(item.image()));
    action->setEnabled(item.isEnabled());
    bool visible = !item.isHidden() && (!item.isAlternate() || standsIn(item));
    if (const MenuItem* alternate = nextItem(item); alternate && standsIn(*alternate))
        visible = false;
    action->setVisible(visible);
    action->setCheckable(item.state() != ItemState::Off || item.action() == Action::DoNotDisturb ||
                         item.action() == Action::UpdateDoNotDisturbMenu);
    action->setChecked(item.state() == ItemState::On);
}

void MenuMirror::itemChanged(MenuItem& item) {
    if (auto it = actions_.find(&item); it != actions_.end()) {
        apply(item, it->second);
        qCDebug(lcMenu).noquote() << "item" << it->second->text()
                                  << (it->second->isChecked() ? "on" : "off")
                                  << (it->second->isEnabled() ? "enabled" : "disabled")
                                  << (it->second->isVisible() ? "shown" : "hidden");
    }
    // The item an alternate stands in for shows or hides with it.
    if (MenuItem* above = previousItem(item); above && item.isAlternate()) {
        if (auto it = actions_.find(above); it != actions_.end()) apply(*above, it->second);
    }
}

void MenuMirror::submenuChanged(MenuItem& item) {
    auto it = actions_.find(&item);
    if (it == actions_.end()) return;
    QAction* action = it->second;
    QMenu* sub = nullptr;
    if (auto old = submenus_.find(&item); old != submenus_.end()) sub = old->second;
    if (sub && item.submenu()) {
        replaceContents(sub, *item.submenu());
        return;
    }
    if (sub) {
        forget(sub);
        submenus_.erase(&item);
        models_.erase(sub);
        action->setMenu(nullptr);
        sub->hide();
        sub->deleteLater();
    }
    if (item.submenu()) {
        auto* holder = qobject_cast<QMenu*>(action->parent());
        sub = build(*item.submenu(), holder ? holder : root_);
        submenus_[&item] = sub;
        action->setMenu(sub);
    }
}

void MenuMirror::opened(QMenu* menu) {
    if (menu == root_) {
        optionHeld_ = callbacks_.optionKeyHeld
                          ? callbacks_.optionKeyHeld()
                          : (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0;
        qCDebug(lcMenu) << "status menu opens" << (optionHeld_ ? "with Alt held" : "");
        for (const auto& [item, action] : actions_) {
            if (action->parent() == root_) apply(*item, action);
        }
    }
    Menu* model = models_.count(menu) ? models_[menu] : nullptr;
    if (callbacks_.willOpen) callbacks_.willOpen(model);
    if (model && model->delegate()) model->delegate()->menuNeedsUpdate(model);
}

void MenuMirror::closed(QMenu* menu) {
    Menu* model = models_.count(menu) ? models_[menu] : nullptr;
    if (model && model->delegate()) model->delegate()->menuDidClose(model);
    if (callbacks_.didClose) callbacks_.didClose(model);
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
