#include "menu_mirror.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QWindow>

#include "images.h"
#include "plain_text.h"

// Every change of a mirrored item, for the end-to-end tests; off unless
// QT_LOGGING_RULES asks for "vx.menu.debug=true".
Q_LOGGING_CATEGORY(lcMenu, "vx.menu", QtInfoMsg)

namespace vx {
namespace {

// An icon that draws nothing: it exports as a wholly transparent image. A
// null icon is left out of an item's exported properties, and a panel then
// keeps the image it was last sent; some panels drop an image only for
// other image data, and show a transparent one as no image at all.
class NoImageEngine : public QIconEngine {
  public:
    void paint(QPainter*, const QRect&, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
        QPixmap none(size);
        none.fill(Qt::transparent);
        return none;
    }
    QIconEngine* clone() const override { return new NoImageEngine; }
    bool isNull() override { return false; }
};

// Notes which menus show as windows of their own.
class WindowWatch : public QObject {
  public:
    explicit WindowWatch(std::function<void(QMenu*)> shown) : shown_(std::move(shown)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) shown_(menu);
        }
        return false;
    }

  private:
    std::function<void(QMenu*)> shown_;
};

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

QString shortenedLabel(const QString& title, int longest) {
    if (title.size() <= longest || longest < 3) return title;
    const qsizetype kept = longest - 1;  // beside the ellipsis
    qsizetype head = (kept + 1) / 2;
    qsizetype tailStart = title.size() - kept / 2;
    // A character beyond the basic plane is kept or cut whole.
    if (title.at(head - 1).isHighSurrogate()) --head;
    if (title.at(tailStart).isLowSurrogate()) ++tailStart;
    return title.left(head) + QChar(0x2026) + title.mid(tailStart);
}

QString ownMenuText(const QString& label) {
    return QString(label).replace('&', "&&");
}

QString exportedMenuText(const QString& label, ExportedLabels reading) {
    // Qt exports the first "&" as "_", the accelerator mark; every later one
    // reaches the panel as itself. So a label with "&" in it begins with an
    // "&" that marks an invisible character (the word joiner) instead.
    const QString markedJoiner = QStringLiteral("&\u2060");
    if (reading == ExportedLabels::FirstMarkOnly) {
        // The panel drops the first mark it finds and shows the rest as it
        // is: that mark is the one before the word joiner.
        return label.contains('_') || label.contains('&') ? markedJoiner + label : label;
    }
    QString text = QString(label).replace('_', "__");
    if (text.contains('&')) text.prepend(markedJoiner);
    return text;
}

MenuMirror::MenuMirror(Menu& model, MenuCallbacks callbacks)
    : model_(model), callbacks_(std::move(callbacks)) {
    windowWatch_ = std::make_unique<WindowWatch>([this](QMenu* menu) { windows_.insert(menu); });
    unseenTimer_.setSingleShot(true);
    unseenTimer_.setInterval(kUnseenMenuOpenFor);
    QObject::connect(&unseenTimer_, &QTimer::timeout, &unseenTimer_,
                     [this] { closeUnseenMenus(); });
    root_ = build(&model_, nullptr);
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
    relabel();
}

void MenuMirror::setExported(bool exported, ExportedLabels reading) {
    exported_ = exported;
    reading_ = reading;
    relabel();
}

void MenuMirror::relabel() {
    for (const auto& [action, item] : items_) {
        if (!action->isSeparator()) apply(*item, action);
    }
}

bool MenuMirror::popup(const QPoint& at) {
    if (!ownWindow_) {
        ownWindow_ = true;
        relabel();
    }
    root_->popup(at);
    // On X11 a popup takes the pointer and the keyboard, so that a click
    // elsewhere or Escape puts it away. While another program holds them (a
    // panel's own open menu) it gets neither: it would stay on screen for
    // good, over the panel's later menus. Such a popup is taken back.
    QWindow* window = root_->windowHandle();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window &&
        (!window->setKeyboardGrabEnabled(true) || !window->setMouseGrabEnabled(true))) {
        qCInfo(lcMenu) << "the status menu could not take the pointer and keyboard: put away";
        root_->hide();
        return false;
    }
    return true;
}

QMenu* MenuMirror::build(Menu* model, QMenu* parent) {
    auto* menu =
        new QMenu(model ? ownMenuText(QString::fromStdString(model->title())) : QString(), parent);
    menu->setToolTipsVisible(true);
    menu->installEventFilter(windowWatch_.get());
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { opened(menu); });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this, menu] { hidden(menu); });
    if (!model) return menu;  // a place kept for a submenu
    models_[menu] = model;
    menus_[model] = menu;
    for (const auto& entry : model->items()) addAction(menu, *entry, nullptr);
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
        // The submenu is in place before the action joins the menu, so that
        // it is part of the layout the menu's export announces.
        if (item.submenu() || item.keepsSubmenuPlace())
            action->setMenu(build(item.submenu(), menu));
        apply(item, action);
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
    emptyKeptSubmenu(sub);
    windows_.erase(sub);
    sub->hide();
    sub->deleteLater();
}

void MenuMirror::emptyKeptSubmenu(QMenu* sub) {
    for (QAction* action : sub->actions()) removeAction(action);
    // An open menu that goes away is closed first, so that every opening
    // still has its closing.
    if (open_.count(sub)) closed(sub);
    if (const auto it = models_.find(sub); it != models_.end()) {
        if (menus_.count(it->second) && menus_[it->second] == sub) menus_.erase(it->second);
        models_.erase(it);
    }
}

bool MenuMirror::standsIn(const MenuItem& item) const {
    return item.isAlternate() && !item.isHidden() && optionHeld_ &&
           (item.keyEquivalentModifierMask() & kOptionKeyMask) != 0;
}

void MenuMirror::apply(MenuItem& item, QAction* action) {
    const QString title = QString::fromStdString(item.title());
    const QString label = shortenedLabel(title);
    action->setText(exported_ && !ownWindow_ ? exportedMenuText(label, reading_)
                                             : ownMenuText(label));
    // The whole title where it was shortened, and what the item says beyond it.
    const QString more = QString::fromStdString(item.toolTip());
    const QString whole = label == title ? QString() : title;
    action->setToolTip(
        plainToolTip(whole.isEmpty() || more.isEmpty() ? whole + more : whole + "\n" + more));
    const QString image = QString::fromStdString(item.image());
    if (action->property(kImageProperty).toString() != image) {
        action->setProperty(kImageProperty, image);
        if (!image.isEmpty())
            action->setIcon(namedImage(item.image()));
        else if (!action->icon().isNull())
            action->setIcon(QIcon(new NoImageEngine));
    }
    // A place kept for a submenu that is empty now offers nothing to open.
    const bool emptyPlace = item.keepsSubmenuPlace() && !item.submenu();
    action->setEnabled(item.isEnabled() && !emptyPlace);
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
        qCDebug(lcMenu).noquote() << "item" << shortenedLabel(QString::fromStdString(item.title()))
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
    const QString label = shortenedLabel(QString::fromStdString(item.title()));
    if (QMenu* kept = old->menu(); kept && item.keepsSubmenuPlace()) {
        // Only the submenu's own layout changes; the menu around it stays.
        emptyKeptSubmenu(kept);
        if (Menu* model = item.submenu()) {
            models_[kept] = model;
            menus_[model] = kept;
            for (const auto& entry : model->items()) addAction(kept, *entry, nullptr);
        }
        apply(item, old);
        qCDebug(lcMenu).noquote() << "item" << label
                                  << (item.submenu() ? "has a submenu" : "has an empty submenu");
        return;
    }
    auto* holder = qobject_cast<QMenu*>(old->parent());
    if (!holder) return;
    addAction(holder, item, old);
    removeAction(old);
    qCDebug(lcMenu).noquote() << "item" << label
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
    if (!hostReportsClosing_) unseenTimer_.start();
    if (menu == root_) {
        optionHeld_ = !alternatesPlain_ &&
                      (callbacks_.optionKeyHeld
                           ? callbacks_.optionKeyHeld()
                           : (QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier) != 0);
        qCDebug(lcMenu) << "status menu opens" << (optionHeld_ ? "with Alt held" : "");
        for (const auto& [action, item] : items_) {
            if (action->parent() == root_ && !action->isSeparator()) apply(*item, action);
        }
        // Qt's own menu opens only for a person; a panel's, unless the
        // panel opens it by itself at times.
        if ((!exported_ || ownWindow_ || !panelOpensUnasked_) && callbacks_.seen) callbacks_.seen();
    }
    Menu* model = models_.count(menu) ? models_[menu] : nullptr;
    if (!wasOpen && callbacks_.willOpen) callbacks_.willOpen(model);
    if (model && model->delegate()) model->delegate()->menuNeedsUpdate(model);
}

void MenuMirror::hidden(QMenu* menu) {
    const bool ownWindow = windows_.erase(menu) > 0;
    if (!ownWindow && !hostReportsClosing_) {
        hostReportsClosing_ = true;
        unseenTimer_.stop();
        qCDebug(lcMenu) << "the panel says when its menu closes";
    }
    if (menu == root_ && ownWindow_) {
        ownWindow_ = false;
        relabel();
    }
    // The panel closed a menu it had opened for a person (perhaps after the
    // menu was taken as closed, before the panel had ever said so).
    if (menu == root_ && !ownWindow && callbacks_.seen) callbacks_.seen();
    closed(menu);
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
    if (callbacks_.seen) callbacks_.seen();
    if (callbacks_.chosen) callbacks_.chosen(*it->second);
    // A checkable action has toggled itself; the model decides its state.
    if (const auto again = items_.find(action); again != items_.end())
        apply(*again->second, action);
}

}  // namespace vx
