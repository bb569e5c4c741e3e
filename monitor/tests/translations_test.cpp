// The string table in the user's language, English below it, the key itself
// below that.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "translations.h"

namespace {

QString text(const char* key) {
    return QCoreApplication::translate("Localizable", key);
}

// Drops the tables installed by a case.
void removeTranslations() {
    for (QTranslator* table : QCoreApplication::instance()->findChildren<QTranslator*>())
        delete table;
}

TEST(Translations, TheUsersLanguageOverEnglishOverTheKey) {
    struct Case {
        const char* locale;
        const char* successRate;
        const char* stop;
    };
    const Case cases[] = {
        {"de_DE", "Erfolgsquote:", "Stoppen"}, {"de_CH", "Erfolgsquote:", "Stoppen"},
        {"en_US", "Success rate:", "Stop"},    {"en_GB", "Success rate:", "Stop"},
        {"fr_FR", "Success rate:", "Stop"},  // no French table: English
        {"C", "Success rate:", "Stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        vx::installTranslations(QLocale(c.locale));
        EXPECT_EQ(text("SuccessRate"), c.successRate);
        EXPECT_EQ(text("Stop"), c.stop);
        EXPECT_EQ(text("NoSuchKey"), "NoSuchKey");
        removeTranslations();
    }
}

TEST(Translations, GermanTextsCarryTheirSeparators) {
    // The countdown and the end time follow these texts directly.
    vx::installTranslations(QLocale("de_DE"));
    EXPECT_TRUE(text("Resting").endsWith(' '));
    EXPECT_TRUE(text("Snoozed").endsWith(' '));
    EXPECT_EQ(text("CopyingStatus"), "Kopieren");
    // The assistant's link and the stop alert's title are in German too.
    EXPECT_EQ(text("MoreInfo"), "Weitere Informationen");
    EXPECT_EQ(text("StopBackupTitle"), "Sicherung stoppen?");
    removeTranslations();
}

}  // namespace
