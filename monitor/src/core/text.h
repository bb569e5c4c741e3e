// Text helpers shared by the controller's operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Removes white space and line ends, Unicode ones included, from both ends.
std::string trimmed(std::string_view text);

bool isValidUtf8(std::string_view bytes);
bool isAscii(std::string_view bytes);

// The leading decimal integer of a text, the way the platform's string
// conversion reads one: leading white space skipped, an optional sign, then
// digits; 0 when there are none, the nearest limit when it overflows.
std::int64_t leadingInteger(std::string_view text);

// The first line of `bytes` that has something to show, made fit for one line
// of a menu, a notice, a window or a tooltip: bytes that are not UTF-8 become
// U+FFFD; control characters (C0, DEL, C1), the bidirectional formatting
// characters, the line and paragraph separators and the format characters
// that show as nothing (U+FEFF, U+200B, U+2060 and others), which could make
// the line read other than it is, are removed (a tab becomes a space); white
// space around it is trimmed. A line longer than `maxCharacters`
// code points is cut at a character boundary and ends with "\u2026". Empty when
// no line has anything to show.
std::string firstShownLine(std::string_view bytes, std::size_t maxCharacters = 200);

// The first lines of a text that arrives in pieces: everything up to and
// including the `count`-th line feed, at most `maxBytes` of it. The rest is
// dropped as it arrives, so the cost stays linear in the text and the memory
// bounded whatever its length.
class FirstLines {
  public:
    explicit FirstLines(std::size_t count, std::size_t maxBytes = 64 * 1024)
        : count_(count), maxBytes_(maxBytes) {}
    void append(std::string_view piece);
    const std::string& text() const { return text_; }

  private:
    std::size_t count_;
    std::size_t maxBytes_;
    std::size_t lineEnds_ = 0;
    std::string text_;
};

}  // namespace vx
