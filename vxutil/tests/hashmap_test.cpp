/*
 * Tests fns::build_hashmap, which reads "key: value" lines of a diskutil listing into a VolumeInfo
 * map. The map it is given is added to, not cleared. Each line splits at its first colon; the key
 * is trimmed on both sides, including Unicode white space; the value loses only its leading white
 * space. A CR before a line end or at the very end is dropped. Lines without a colon are skipped.
 * A repeated key keeps its last value.
 */
#include <gtest/gtest.h>

#include "fns/diskutil.h"

namespace {

using fns::VolumeInfo;

// Starts from an empty map, so each case sees only what its own listing produced.
VolumeInfo parse(const std::string& text) {
    VolumeInfo map;
    fns::build_hashmap(text, map);
    return map;
}

TEST(BuildHashmap, ParsesListingLines) {
    struct Case {
        const char* what;
        std::string listing;
        VolumeInfo expected;
    } cases[] = {
        {"aligned value keeps inner spaces of the key",
         "   Mount Point:              /Volumes/Back Up\n   File System Personality:  APFS\n",
         {{"Mount Point", "/Volumes/Back Up"}, {"File System Personality", "APFS"}}},
        // A volume's name, and so its mount point, may hold colons and end in spaces.
        {"the value runs to the end of the line",
         "   Mount Point:   /Volumes/Photos:x \n   Volume Created:   2024-03-18 09:41:07 +0000\n",
         {{"Mount Point", "/Volumes/Photos:x "}, {"Volume Created", "2024-03-18 09:41:07 +0000"}}},
        {"line without colon ignored", "Device Information\n\n   Whole: No\n", {{"Whole", "No"}}},
        {"empty value and empty key",
         "   Mount Point:\n: orphan\n",
         {{"Mount Point", ""}, {"", "orphan"}}},
        {"later line wins", "Mounted: No\nMounted: Yes\n", {{"Mounted", "Yes"}}},
        {"CRLF same as LF", "A: 1\r\nB: 2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"carriage return at the very end", "A: 1\r", {{"A", "1"}}},
        {"last line without line end", "A: 1\nB: 2", {{"A", "1"}, {"B", "2"}}},
        {"unicode white space trimmed around the key and before the value",
         "\xC2\xA0Key\xE2\x80\x83:\xE3\x80\x80value\xC2\xA0\n",
         {{"Key", "value\xC2\xA0"}}},
        {"white space alone is an empty value", "   Mount Point:   \r\n", {{"Mount Point", ""}}},
        {"empty listing", "", {}},
        {"only line ends", "\n\r\n\n", {}},
    };
    // Map equality checks every entry, so an extra key, such as one from a skipped header line,
    // fails the case.
    for (const auto& c : cases) EXPECT_EQ(parse(c.listing), c.expected) << c.what;
}

// The forms real listings take: a first line without its indent (as a script
// captured it), values of several words, a mount point with spaces, header
// lines that end in their colon, a value column of 30 as on older releases,
// and a Fusion container's second physical store.
TEST(BuildHashmap, ReadsTheKeysOfARealListing) {
    const VolumeInfo map = parse(
        "Device Identifier:         disk4s1s1\n"
        "   Part of Whole:             disk4\n"
        "\n"
        "   Volume Name:               Macintosh HD\n"
        "   Mounted:                   Yes\n"
        "   Mount Point:               /Volumes/Macintosh HD 1\n"
        "\n"
        "   Volume Read-Only:          Yes (read-only mount flag set)\n"
        "\n"
        "   This disk is an APFS Volume Snapshot.  APFS Snapshot Information:\n"
        "   APFS Container:           disk4\n"
        "   APFS Physical Store:      disk0s2\n"
        "   APFS Physical Store:      disk1s2\n"
        "   APFS Volume Group:        1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D\n");
    EXPECT_EQ(map.at("Device Identifier"), "disk4s1s1");
    EXPECT_EQ(map.at("Mount Point"), "/Volumes/Macintosh HD 1");
    EXPECT_EQ(map.at("Volume Read-Only"), "Yes (read-only mount flag set)");
    // A header line ending in its colon becomes a key with an empty value, keeping the double
    // space inside the key.
    EXPECT_EQ(map.at("This disk is an APFS Volume Snapshot.  APFS Snapshot Information"), "");
    EXPECT_EQ(map.at("APFS Container"), "disk4");
    // Both store lines are read; the later one, disk1s2, overwrites disk0s2.
    EXPECT_EQ(map.at("APFS Physical Store"), "disk1s2");
    EXPECT_EQ(map.at("APFS Volume Group"), "1A2B3C4D-5E6F-4A7B-8C9D-0E1F2A3B4C5D");
}

// Keys already in the map stay unless the listing names them again: Mounted changes to Yes, Volume
// Name is kept and Mount Point is added.
TEST(BuildHashmap, AddsToTheMapItIsGiven) {
    VolumeInfo map{{"Mounted", "No"}, {"Volume Name", "Recovery"}};
    fns::build_hashmap("   Mounted: Yes\n   Mount Point: /Volumes/Recovery\n", map);
    EXPECT_EQ(map, (VolumeInfo{{"Mounted", "Yes"},
                               {"Volume Name", "Recovery"},
                               {"Mount Point", "/Volumes/Recovery"}}));
    fns::build_hashmap("", map);
    // An empty listing adds nothing and removes nothing, so the three entries remain.
    EXPECT_EQ(map.size(), 3u);
}

}  // namespace
