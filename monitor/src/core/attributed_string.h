// Styled text for titles, and the link style of the assistant's "More Info"
// button.
#pragma once

#include <string>
#include <string_view>

namespace vx {

struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;
};

enum class UnderlineStyle { None = 0, Single = 1 };

enum class FontRole {
    Default,         // whatever the control uses
    SystemStandard,  // the system font at the system's standard size
};

// One run of attributes over the whole text.
struct AttributedString {
    std::string string;
    UnderlineStyle underlineStyle = UnderlineStyle::None;
    std::string link;  // empty: not a link
    FontRole font = FontRole::Default;
    Color foregroundColor;
};

// The text styled as a link to itself: single underline, system font, blue.
AttributedString hyperlink(std::string_view string);

}  // namespace vx
