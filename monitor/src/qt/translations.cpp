/*
 * Installs translators for the English table and the locale's table, parented to the application
 * object so they live as long as it does.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vx {

void installTranslations(const QLocale& locale) {
    auto* english = new QTranslator(QCoreApplication::instance());
    if (english->load(":/i18n/vxmonitor_en.qm")) QCoreApplication::installTranslator(english);
    // The last one installed is asked first.
    auto* local = new QTranslator(QCoreApplication::instance());
    // The file path check keeps an English locale from installing the same table twice.
    if (local->load(locale, "vxmonitor", "_", ":/i18n") && local->filePath() != english->filePath())
        QCoreApplication::installTranslator(local);
}

}  // namespace vx
