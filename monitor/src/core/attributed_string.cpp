/*
 * Builds text styled as a link to itself: underlined once, in the system font, opaque blue.
 */
#include "attributed_string.h"

namespace vx {

AttributedString hyperlink(std::string_view string) {
    AttributedString title;
    title.string = std::string(string);
    title.underlineStyle = UnderlineStyle::Single;
    title.link = title.string;
    title.font = FontRole::SystemStandard;
    title.foregroundColor = Color{0.0, 0.5, 1.0, 1.0};
    return title;
}

}  // namespace vx
