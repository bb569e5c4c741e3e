/*
 * Reads the desktop's preferred colour scheme from the freedesktop settings portal on the session
 * bus and hands it to setDesktopColorScheme. The constructor subscribes to SettingChanged, then
 * sends an asynchronous Read. Both paths turn the portal's value into a ColorScheme through
 * schemeOf and log and apply it through apply. With no session bus connected, the constructor
 * returns before either, and the scheme is never set from here.
 */
#include "color_scheme_portal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include "log.h"
#include "tray_tint.h"

namespace vx {
namespace {

const QString kPortal = "org.freedesktop.portal.Desktop";
const QString kPortalPath = "/org/freedesktop/portal/desktop";
const QString kSettings = "org.freedesktop.portal.Settings";
const QString kGroup = "org.freedesktop.appearance";
const QString kKey = "color-scheme";

// The portal's value, which Read wraps in one variant more than the signal.
ColorScheme schemeOf(QVariant value) {
    // Peels off any number of QDBusVariant layers, so a Read reply and a signal's value end at the
    // same plain number.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    // 1 maps to Dark and 2 to Light; any other number, or a value that is not a number, counts as
    // no preference.
    if (ok && scheme == 1) return ColorScheme::Dark;
    if (ok && scheme == 2) return ColorScheme::Light;
    return ColorScheme::NoPreference;
}

void apply(ColorScheme scheme) {
    qCInfo(lcMonitor) << "desktop look:"
                      << (scheme == ColorScheme::Dark    ? "dark"
                          : scheme == ColorScheme::Light ? "light"
                                                         : "no preference");
    setDesktopColorScheme(scheme);
}

}  // namespace

ColorSchemePortal::ColorSchemePortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kPortal, kPortalPath, kSettings, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, "Read");
    read << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error reply leaves the scheme as it was; the watcher is deleted either way.
        if (!reply.isError()) apply(schemeOf(QVariant::fromValue(reply.value())));
        w->deleteLater();
    });
}

void ColorSchemePortal::settingChanged(const QString& group, const QString& key,
                                       const QDBusVariant& value) {
    // Every other portal setting arrives through the same signal and is ignored.
    if (group == kGroup && key == kKey) apply(schemeOf(value.variant()));
}

}  // namespace vx
