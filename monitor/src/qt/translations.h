// The string table in the user's language.
#pragma once

#include <QLocale>

namespace vx {

// Installs the English table, and over it the table of `locale`'s language
// where there is one: a text that language lacks shows in English, a key no
// table has shows as the key itself. Lives as long as the application.
void installTranslations(const QLocale& locale = QLocale());

}  // namespace vx
