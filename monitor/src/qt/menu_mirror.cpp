#include "menu_mirror.h"

#include "images.h"

namespace vx {
namespace {

// '&' marks a mnemonic in Qt's menus.
QString menuText(const std::string& title) {
    return QString::fromStdString(title).replace('&', "&&");
}

}  // namespace

MenuMirror::MenuMirror(Menu& model, MenuCallbacks callbacks)
    : model_(model), callbacks_(std::move(callbacks)) {
    root_ = build(model_);
    model_.setObserver(this);
}

MenuMirror::~MenuMirror() {
    model_.setObserver(nullptr);
    delete root_;
}

QMenu* MenuMirror::build(Menu& model) {
    auto* menu = new QMenu(menuText(model.title()));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, &model] {
        ++openMenus_;
        if (callbacks_.willOpen) callbacks_.willOpen(&model);
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, &model] {
        if (openMenus_ > 0) --openMenus_;
        if (callbacks_.didClose) callbacks_.didClose(&model);
    });
    for (const auto& entry : model.items()) {
        MenuItem& item = *entry;
        if (item.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString());
        actions_[&item] = action;
        QObject::connect(action, &QAction::triggered, action, [this, &item] {
            if (callbacks_.chosen) callbacks_.chosen(item);
        });
        apply(item, action);
        if (item.submenu()) {
            QMenu* sub = build(*item.submenu());
            submenus_[&item] = sub;
            action->setMenu(sub);
        }
    }
    return menu;
}

void MenuMirror::forget(QMenu* menu) {
    for (auto it = actions_.begin(); it != actions_.end();) {
        it = it->second->parent() == menu ? actions_.erase(it) : std::next(it);
    }
}

void MenuMirror::apply(MenuItem& item, QAction* action) {
    action->setText(menuText(item.title()));
    action->setIcon(item.image().empty() ? QIcon() : namedImage(item.image()));
    action->setEnabled(item.isEnabled());
    // Alternate items stand in for another item while a modifier is held; the
    // menus here have no such thing, so they stay out of sight.
    action->setVisible(!item.isHidden() && !item.isAlternate());
    action->setCheckable(item.state() != ItemState::Off || item.action() == Action::DoNotDisturb ||
                         item.action() == Action::UpdateDoNotDisturbMenu);
    action->setChecked(item.state() == ItemState::On);
}

void MenuMirror::itemChanged(MenuItem& item) {
    if (auto it = actions_.find(&item); it != actions_.end()) apply(item, it->second);
}

void MenuMirror::submenuChanged(MenuItem& item) {
    auto it = actions_.find(&item);
    if (it == actions_.end()) return;
    if (auto old = submenus_.find(&item); old != submenus_.end()) {
        forget(old->second);
        old->second->deleteLater();
        submenus_.erase(old);
    }
    QMenu* sub = item.submenu() ? build(*item.submenu()) : nullptr;
    if (sub) submenus_[&item] = sub;
    it->second->setMenu(sub);
}

}  // namespace vx
