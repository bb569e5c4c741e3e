#include "interface.h"

#include <string>

#include "platform.h"

namespace vx {

Interface loadInterface(Platform& platform) {
    const auto text = [&platform](const char* key) { return platform.localizedString(key); };
    Interface ui;
    ui.theMenu = std::make_shared<Menu>("Vorlix");
    Menu& menu = *ui.theMenu;

    MenuItem& statusLine = menu.addItem(kLastBackupUnknown, Action::None, kStatusLineTag);
    statusLine.setEnabled(false);
    menu.addItem(text("SuccessRate"), Action::None, kSuccessRateTag).setEnabled(false);
    menu.addSeparator();

    ui.nextScheduledMenuItem = &menu.addItem(text("NoneScheduled"), Action::None);
    ui.nextScheduledMenuItem->setEnabled(false);
    // The upcoming runs come and go with each listing.
    ui.nextScheduledMenuItem->setKeepsSubmenuPlace(true);

    menu.addItem(text("DoNotDisturb"), Action::DoNotDisturb, kDoNotDisturbTag);
    // Desktop menus send no action for an item that opens a submenu, so the
    // durations hang on an item of their own.
    ui.doNotDisturbMenu = std::make_shared<Menu>(text("DoNotDisturbFor"));
    for (int hours = kShortestDoNotDisturb; hours <= kLongestDoNotDisturb; ++hours) {
        const std::string key = hours == 1 ? "OneHour" : "Hours" + std::to_string(hours);
        ui.doNotDisturbMenu->addItem(text(key.c_str()), Action::UpdateDoNotDisturbMenu, hours);
    }
    menu.addItem(text("DoNotDisturbFor"), Action::None).setSubmenu(ui.doNotDisturbMenu);
    menu.addSeparator();

    menu.addItem(text("ShowDetails"), Action::ShowDetails);
    menu.addItem(text("ShowHistory"), Action::ShowHistory);
    menu.addSeparator();
    menu.addItem(text("OpenVorlix"), Action::OpenVX);
    // Stands in for the item above while Option is held, when no run is active.
    MenuItem& assistant = menu.addItem(text("FullDiskAccessAssistant"),
                                       Action::ShowPrivacyAssistant, kOptionAlternateTag);
    assistant.setAlternate(true);
    assistant.setKeyEquivalentModifierMask(kOptionKeyMask);
    menu.addItem(text("FullDiskAccessAssistant"), Action::ShowPrivacyAssistant, kAssistantTag)
        .setHidden(true);
    menu.addItem(text("StopBackup"), Action::AbortBackup);
    menu.addSeparator();
    menu.addItem(text("Quit"), Action::Quit);

    ui.privacyAssistant = platform.loadPrivacyAssistant();
    return ui;
}

}  // namespace vx
