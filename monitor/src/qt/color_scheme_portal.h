// The look the desktop prefers, from the freedesktop settings portal
// ("org.freedesktop.appearance" "color-scheme"), read once and then followed
// through its SettingChanged signal. Where no portal answers, nothing changes.
#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace vx {

class ColorSchemePortal : public QObject {
    Q_OBJECT

  public:
    ColorSchemePortal();

  private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace vx
