// The preference pane's domain "com.corvanta.VorlixPref": an INI file of
// top-level keys (QSettings' [General] section counts as top level).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

struct PreferenceDomain {
    std::map<std::string, std::string> values;

    bool contains(const std::string& key) const { return values.count(key) != 0; }
    std::optional<std::string> stringValue(const std::string& key) const;
    // true/false, yes/no or 1/0 in any case, as panes write them; anything
    // else is not a boolean.
    std::optional<bool> boolValue(const std::string& key) const;
    // A decimal integer with an optional sign and nothing else.
    std::optional<std::int64_t> integerValue(const std::string& key) const;
};

PreferenceDomain parsePreferenceDomain(std::string_view iniText);

// ${XDG_CONFIG_HOME:-$HOME/.config}/com.corvanta.VorlixPref.conf; empty when
// neither variable gives an absolute folder.
std::string preferenceDomainPath();

// The domain as it is on disk now: empty when the file is absent or unreadable.
PreferenceDomain readPreferenceDomain(const std::string& path);

}  // namespace vx
