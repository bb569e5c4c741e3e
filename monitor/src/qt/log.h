// The monitor's log category: one line per effect on the desktop, which the
// end-to-end tests and the demo read.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMonitor)
