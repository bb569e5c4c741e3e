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
