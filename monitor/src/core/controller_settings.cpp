// Preferences read with a fallback: a value the monitor cannot use is told
// once in the log, with its key and what is used in its place.
#include "controller.h"

namespace vx {

void VXMController::reportSetting(const std::string& key, const std::string& value,
                                  const std::string& why, const std::string& used) {
    // The same value is read again at every tick: told once, until it changes.
    if (!reportedSettings_.insert(key + "\n" + value).second) return;
    platform_.log("setting " + key + "=\"" + value + "\" " + why + "; using " + used);
}

bool VXMController::boolPreference(const PreferenceDomain& domain, const std::string& key,
                                   bool fallback) {
    const auto text = domain.stringValue(key);
    if (!text) return fallback;
    if (const auto value = domain.boolValue(key)) return *value;
    reportSetting(key, *text, "is not a boolean", fallback ? "true" : "false");
    return fallback;
}

std::int64_t VXMController::integerPreference(const PreferenceDomain& domain,
                                              const std::string& key, std::int64_t fallback,
                                              std::int64_t lowest, std::int64_t highest) {
    const auto text = domain.stringValue(key);
    if (!text) return fallback;
    const auto value = domain.integerValue(key);
    if (!value) {
        reportSetting(key, *text, "is not a whole number", std::to_string(fallback));
    } else if (*value < lowest || *value > highest) {
        reportSetting(key, *text,
                      "is not within " + std::to_string(lowest) + " to " + std::to_string(highest),
                      std::to_string(fallback));
    } else {
        return *value;
    }
    return fallback;
}

}  // namespace vx
