// Text helpers, the preference domain reader and local dates.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "engine_paths.h"
#include "file_manager.h"
#include "local_time.h"
#include "monitor_fixture.h"
#include "preference_domain.h"
#include "text.h"

namespace vx::test {
namespace {

// Whitespace is stripped at both ends, multi-byte kinds included; a space inside the text stays,
// and text that is all whitespace becomes empty.
TEST(Text, TrimmedRemovesUnicodeWhiteSpaceAndLineEnds) {
    EXPECT_EQ(trimmed(" \t\r\n daily \n"), "daily");
    EXPECT_EQ(trimmed("\xc2\xa0"
                      "daily\xe2\x80\xa8\xe3\x80\x80"),
              "daily");
    EXPECT_EQ(trimmed("a b"), "a b");
    EXPECT_EQ(trimmed("\n\n"), "");
    // A multi-byte character that only ends in a space byte stays.
    EXPECT_EQ(trimmed("x\xe2\x80\x8b"), "x\xe2\x80\x8b");
}

TEST(Text, FirstLinesKeepsUpToTheCountedLineFeedWhateverThePieces) {
    struct Case {
        std::vector<std::string> pieces;
        std::size_t count, maxBytes;
        const char* kept;
    };
    // Where a piece boundary falls does not change the result; a last line without a line feed is
    // kept when fewer lines than the count exist; a count of 0 keeps nothing; a carriage return
    // does not end a line.
    for (const Case& c : {
             Case{{"a\nb\nc\n"}, 2, 100, "a\nb\n"},
             Case{{"a", "\nb", "\n", "c\n"}, 2, 100, "a\nb\n"},
             Case{{"a\nb"}, 5, 100, "a\nb"},
             Case{{"\n\n\n"}, 0, 100, ""},
             Case{{"\rx\n", "y\n"}, 1, 100, "\rx\n"},
             Case{{"abcdef", "gh\n"}, 3, 4, "abcd"},
         }) {
        // The second argument caps the bytes kept, even in the middle of a line: "abcdef" then
        // "gh\n" with a cap of 4 keep "abcd".
        FirstLines lines(c.count, c.maxBytes);
        for (const auto& piece : c.pieces) lines.append(piece);
        EXPECT_EQ(lines.text(), c.kept) << c.pieces.front();
    }
}

TEST(Text, LeadingInteger) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    // Leading blanks are skipped and one sign is read, which must be followed directly by a digit,
    // so "- 3" gives 0; text without digits gives 0. Values out of range clamp:
    // 9223372036854775808 is one above INT64_MAX and gives INT64_MAX.
    for (const Case& c :
         {Case{"42", 42}, Case{"  -7x", -7}, Case{"+3", 3}, Case{"", 0}, Case{"abc", 0},
          Case{"- 3", 0}, Case{"9223372036854775808", INT64_MAX},
          Case{"-9223372036854775808", INT64_MIN}, Case{"-99999999999999999999", INT64_MIN}}) {
        EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
    }
}

TEST(Text, Utf8Validity) {
    EXPECT_TRUE(isValidUtf8("stopped by user \xc3\xa9"));
    EXPECT_FALSE(isValidUtf8("\xff"));
    EXPECT_FALSE(isValidUtf8("\xc3"));          // cut short
    EXPECT_FALSE(isValidUtf8("\xc0\xaf"));      // overlong
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));  // surrogate
}

// What a failed run's error file gives the notice and the tooltips: one line
// that reads as it is, of bounded length.
TEST(Text, FirstShownLineIsTheFirstLineWithTextMadeSafeToShow) {
    const std::string a199(199, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    // The first line that holds text after trimming is shown; control bytes and invisible format
    // characters are dropped, a tab becomes a space ("c\td" gives "c d"), and invalid bytes become
    // replacement characters.
    for (const Case& c : {
             Case{"plain", "rsync error (code 23)\nmore\n", "rsync error (code 23)"},
             Case{"blankLinesFirst", "\n \t\r\n\xe2\x80\xa8\n  disk full  \nnext", "disk full"},
             Case{"controls",
                  "a\x1b[31mb\x7f\xc2\x9b\x01"
                  "c\td",
                  "a[31mbc d"},
             Case{"bidiFormats", "file\xe2\x80\xaetxt.exe\xe2\x81\xa6x\xe2\x80\x8f",
                  "filetxt.exex"},
             // Separators that break the line, format characters that show as
             // nothing; the joiner that shapes an emoji stays.
             Case{"separatorsAndInvisibles",
                  "Backup\u2028completed\u2029 \uFEFFfine\u200B\u2060\u00AD\U000E0041!"
                  " \U0001F468\u200D\U0001F467",
                  "Backupcompleted fine! \U0001F468\u200D\U0001F467"},
             Case{"notUtf8", "bad \xff\xc3 byte", "bad \xef\xbf\xbd\xef\xbf\xbd byte"},
             Case{"onlyControls", "\x1b\x07\n\xe2\x80\xae", ""},
             Case{"empty", "", ""},
             Case{"exactly200", std::string(200, 'x'), std::string(200, 'x')},
             Case{"cutAt200", std::string(300, 'x'), std::string(200, 'x') + "\u2026"},
             // The 200th character is two bytes: kept whole.
             Case{"cutOnACharacter", a199 + "\xc3\xa9\xc3\xa9", a199 + "\xc3\xa9\u2026"},
             Case{"noSpaceBeforeTheEllipsis", std::string(199, 'x') + " yz",
                  std::string(199, 'x') + "\u2026"},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(firstShownLine(c.bytes), c.shown);
        // The result stays valid UTF-8 after every cut and replacement.
        EXPECT_TRUE(isValidUtf8(firstShownLine(c.bytes)));
    }
}

// Day 0 is the first of January 1970, earlier days are negative, and leap years follow the
// Gregorian rule: 2024 has a 29 February, 2100 does not.
TEST(LocalDates, DayNumbersAreConsecutiveAcrossMonthsYearsAndLeapDays) {
    EXPECT_EQ(dayNumber(1970, 1, 1), 0);
    EXPECT_EQ(dayNumber(2026, 3, 5) - dayNumber(2026, 2, 24), 9);
    EXPECT_EQ(dayNumber(2024, 3, 1) - dayNumber(2024, 2, 28), 2);
    EXPECT_EQ(dayNumber(2100, 3, 1) - dayNumber(2100, 2, 28), 1);
    EXPECT_EQ(dayNumber(2027, 1, 1) - dayNumber(2026, 12, 31), 1);
    EXPECT_EQ(dayNumber(1969, 12, 31), -1);
}

TEST(PreferenceDomain, ReadsTopLevelKeys) {
    // Lines beginning with ';' are skipped, spaces around '=' and quotes around a value are
    // dropped, and keys under [General] read as top-level; the PlaySound=false under [Other] does
    // not override the earlier true.
    const PreferenceDomain d = parsePreferenceDomain(
        "; written by the pane\nPlaySound=true\nSound = \"Glass\"\nSnoozeBegin=22\n"
        "Repeating=TRUE\nBad=maybe\n[General]\nShowInMenuBar=false\n[Other]\nPlaySound=false\n");
    EXPECT_EQ(d.boolValue("PlaySound"), true);
    EXPECT_EQ(d.stringValue("Sound"), "Glass");
    EXPECT_EQ(d.integerValue("SnoozeBegin"), 22);
    EXPECT_EQ(d.boolValue("Repeating"), true);
    EXPECT_EQ(d.boolValue("Bad"), std::nullopt);
    EXPECT_EQ(d.boolValue("ShowInMenuBar"), false);
    EXPECT_EQ(d.integerValue("Sound"), std::nullopt);
    EXPECT_FALSE(d.contains("Missing"));
}

TEST(PreferenceDomain, BooleansAsPanesWriteThem) {
    const auto boolOf = [](const char* text) {
        return PreferenceDomain{{{"K", text}}}.boolValue("K");
    };
    for (const char* yes : {"true", "YES", "Yes", "1"}) EXPECT_EQ(boolOf(yes), true) << yes;
    for (const char* no : {"False", "no", "NO", "0"}) EXPECT_EQ(boolOf(no), false) << no;
    // Only the spellings listed above count, in any letter case; "01", "on" and the empty text
    // read as neither.
    for (const char* neither : {"", "y", "2", "01", "on", "truee"})
        EXPECT_EQ(boolOf(neither), std::nullopt) << neither;
}

TEST(LocalDates, FollowAChangeOfTheTimeZone) {
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    const TimePoint t = Clock::from_time_t(1772701620);  // 09:07 UTC
    ::setenv("TZ", "UTC0", 1);
    EXPECT_EQ(currentZoneLocalTime(t).hour, 9);
    ::setenv("TZ", "XST-3", 1);  // three hours ahead
    EXPECT_EQ(currentZoneLocalTime(t).hour, 12);
    EXPECT_EQ(currentZoneLocalTime(t).minute, 7);
    if (saved)
        ::setenv("TZ", savedZone.c_str(), 1);
    else
        ::unsetenv("TZ");
}

TEST(PreferenceDomain, PathFollowsXdgConfigHome) {
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = savedConfig ? savedConfig : "";
    ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(preferenceDomainPath(), "/cfg/com.corvanta.VorlixPref.conf");
    ::setenv("XDG_CONFIG_HOME", "", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(preferenceDomainPath(), "/home/u/.config/com.corvanta.VorlixPref.conf");
    if (savedConfig)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    TempFolder folder;
    // A missing file reads as an empty domain rather than failing.
    EXPECT_TRUE(readPreferenceDomain(folder.path() + "/absent.conf").values.empty());
}

TEST(EnginePaths, ResolvedUnderTheRoot) {
    EXPECT_EQ(EnginePaths("/").pidFile(BackupType::Weekly),
              "/var/run/com.corvanta.vorlix.weekly.pid");
    EXPECT_EQ(EnginePaths("/").checkFile(BackupType::Daily), "/tmp/com.corvanta.vorlix/daily.chk");
    // The root joins the fixed paths with a single slash, with or without a trailing slash on the
    // root.
    EXPECT_EQ(EnginePaths("/sandbox/").errorFile(BackupType::Monthly),
              "/sandbox/var/log/.vorlix_monthly.err");
    EXPECT_EQ(EnginePaths("/sandbox").lastBackupFile(BackupType::Daily),
              "/sandbox/Library/Application Support/Vorlix/.daily/.lastbackup");
    EXPECT_EQ(EnginePaths("/").paneTool("cronlist"),
              "/Library/PreferencePanes/Vorlix.prefPane/Contents/Resources/cronlist");
}

}  // namespace
}  // namespace vx::test

namespace {

TEST(FileManager, AFifoUnderAFileNameReadsAsAbsentWithoutBlocking) {
    char folder[] = "/tmp/vxmonitor-fifo-XXXXXX";
    // mkdtemp replaces the X's in place with a unique name and creates the folder.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/status";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading with no writer normally waits; the test expects nullopt at once.
    EXPECT_EQ(vx::FileManager().contentsAtPath(path), std::nullopt);
    ::unlink(path.c_str());
    ::rmdir(folder);
}

}  // namespace
