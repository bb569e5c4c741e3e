#include "fns/text.h"

#include <gtest/gtest.h>

#include "fns/output.h"
#include "fns/uuid_name.h"

namespace {

TEST(Text, LossyDecodingReplacesEachMaximalInvalidSubpart) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated 3-byte sequence: one U+FFFD
        {"\xE2\x82"
         "A",
         "\xEF\xBF\xBD"
         "A"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte on its own
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fns::decode_lossy(c.in), c.out) << fns::debug_quote(c.in);
        EXPECT_EQ(fns::is_valid_utf8(c.in), c.in == c.out) << fns::debug_quote(c.in);
    }
}

TEST(Text, TrimsUnicodeWhiteSpaceAtBothEnds) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  x  ", "x"},
        {"\t\r\n\v\fx y\t", "x y"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
        {"\xE2\x80\xA8x\xC2\x85", "x"},      // line separator, next line
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
        {"   ", ""},
        {"\xA0x\xA0", "\xA0x\xA0"},  // a lone byte is not a space
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fns::trim_space(c.in), c.out) << fns::debug_quote(c.in);
}

TEST(Output, DebugQuoting) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/Volumes/Preboot/ABC", "\"/Volumes/Preboot/ABC\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"t\tr\rn\n", "\"t\\tr\\rn\\n\""},
        {std::string("z\0z", 3), "\"z\\0z\""},
        {"\x1B[0m\x7F", "\"\\u{1b}[0m\\u{7f}\""},
        {"\xC2\x85", "\"\\u{85}\""},
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
        {"bad\xFF\xFE", "\"bad\\xFF\\xFE\""},
        // Direction marks, embeddings, overrides, isolates, separators, the BOM;
        // their neighbours (U+2027, U+202F, U+2065, U+206A) are shown as they are.
        {"\u200E\u200F\u202A\u202E\u2028\u2029\u2066\u2069\uFEFF",
         "\"\\u{200e}\\u{200f}\\u{202a}\\u{202e}\\u{2028}\\u{2029}\\u{2066}\\u{2069}\\u{feff}\""},
        {"\u2027\u202F\u2065\u206A", "\"\u2027\u202F\u2065\u206A\""},
    };
    for (const auto& c : cases) EXPECT_EQ(fns::debug_quote(c.in), c.out);
}

TEST(Output, SystemErrorDescription) {
    EXPECT_EQ(fns::os_error(2), "No such file or directory (os error 2)");
    EXPECT_EQ(fns::os_error(13), "Permission denied (os error 13)");
}

TEST(UuidName, AcceptsExactlyTheFiveHexGroups) {
    struct Case {
        const char* name;
        bool match;
    } cases[] = {
        {"0F3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7F", true},
        {"0f3c9a51-7b2d-4e8a-9c1f-2d3b4a5c6e7f", true},
        {"0f3c9A51-7B2d-4E8a-9c1F-2d3B4a5C6e7F", true},
        {"0F3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7", false},    // one digit short
        {"0F3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7F0", false},  // one digit more
        {"0F3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7F ", false},  // anything after
        {" 0F3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7F", false},
        {"0F3C9A5-17B2D-4E8A-9C1F-2D3B4A5C6E7F", false},  // groups of the wrong length
        {"0F3C9A51-7B2D-4E8A-9C1F_2D3B4A5C6E7F", false},
        {"0G3C9A51-7B2D-4E8A-9C1F-2D3B4A5C6E7F", false},  // not hexadecimal
        {"0F3C9A517B2D4E8A9C1F2D3B4A5C6E7F", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(fns::is_uuid_name(c.name), c.match) << c.name;
}

}  // namespace
