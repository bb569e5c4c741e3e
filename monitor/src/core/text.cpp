#include "text.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vx {
namespace {

// Length in bytes of the white space or line end at the start of text, 0 if none.
std::size_t spaceAtStart(std::string_view t) {
    if (t.empty()) return 0;
    const auto c = static_cast<unsigned char>(t[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (t.size() >= 2 && c == 0xC2) {
        const auto d = static_cast<unsigned char>(t[1]);
        if (d == 0x85 || d == 0xA0) return 2;  // NEL, no-break space
    }
    if (t.size() >= 3) {
        const auto d = static_cast<unsigned char>(t[1]);
        const auto e = static_cast<unsigned char>(t[2]);
        if (c == 0xE1 && d == 0x9A && e == 0x80) return 3;  // U+1680
        if (c == 0xE2 && d == 0x80 && (e <= 0x8A || e == 0xA8 || e == 0xA9 || e == 0xAF))
            return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
        if (c == 0xE2 && d == 0x81 && e == 0x9F) return 3;  // U+205F
        if (c == 0xE3 && d == 0x80 && e == 0x80) return 3;  // U+3000
    }
    return 0;
}

// Length in bytes of the white space or line end that ends text, 0 if none.
std::size_t spaceAtEnd(std::string_view t) {
    for (std::size_t n = 1; n <= 3 && n <= t.size(); ++n) {
        const std::string_view tail = t.substr(t.size() - n);
        // A candidate must start a UTF-8 sequence of exactly n bytes.
        if (spaceAtStart(tail) == n) return n;
    }
    return 0;
}

}  // namespace

std::string trimmed(std::string_view text) {
    while (std::size_t n = spaceAtStart(text)) text.remove_prefix(n);
    while (std::size_t n = spaceAtEnd(text)) text.remove_suffix(n);
    return std::string(text);
}

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t len = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (i + len > bytes.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

bool isAscii(std::string_view bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    }
    return true;
}

std::int64_t leadingInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;  // kept negative so that the minimum fits
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value < (kMin + digit) / 10) return negative ? kMin : kMax;
        value = value * 10 - digit;
    }
    if (negative) return value;
    return value == kMin ? kMax : -value;
}

namespace {

// The code point at the front of bytes and its length; U+FFFD for one byte
// that does not begin a valid sequence.
std::pair<std::uint32_t, std::size_t> decodeFront(std::string_view bytes) {
    constexpr std::uint32_t kReplacement = 0xFFFD;
    const auto c = static_cast<unsigned char>(bytes[0]);
    if (c < 0x80) return {c, 1};
    std::size_t len = c >= 0xC2 && c <= 0xDF   ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
    if (len == 0 || len > bytes.size() || !isValidUtf8(bytes.substr(0, len)))
        return {kReplacement, 1};
    std::uint32_t cp = c & (len == 2 ? 0x1Fu : len == 3 ? 0x0Fu : 0x07u);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (bytes[k] & 0x3Fu);
    return {cp, len};
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isControl(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Characters that make a line read other than it is: the marks, embeddings,
// overrides and isolates of the bidirectional algorithm; the line and
// paragraph separators, which break it; and the format characters that show
// as nothing (soft hyphen, Mongolian vowel separator, zero-width space, word
// joiner and invisible operators, the deprecated format characters, the byte
// order mark, interlinear annotation, tags). The zero-width joiners and the
// variation selectors stay: they shape the visible characters beside them.
bool isHiddenFormat(std::uint32_t cp) {
    return cp == 0x00AD || cp == 0x061C || cp == 0x180E || cp == 0x200B || cp == 0x200E ||
           cp == 0x200F || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
           cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE0000 && cp <= 0xE007F);
}

// The line made fit to show, not yet trimmed or cut.
std::string cleanLine(std::string_view line) {
    std::string out;
    while (!line.empty()) {
        const auto [cp, len] = decodeFront(line);
        line.remove_prefix(len);
        if (cp == '\t')
            out += ' ';
        else if (!isControl(cp) && !isHiddenFormat(cp))
            appendUtf8(out, cp);
    }
    return out;
}

}  // namespace

std::string firstShownLine(std::string_view bytes, std::size_t maxCharacters) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find_first_of("\n\r");
        const std::string line = trimmed(cleanLine(bytes.substr(0, end)));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        if (line.empty()) continue;
        std::size_t characters = 0;
        for (std::size_t i = 0; i < line.size(); ++characters) {
            if (characters == maxCharacters) return trimmed(line.substr(0, i)) + "\u2026";
            i += decodeFront(std::string_view(line).substr(i)).second;
        }
        return line;
    }
    return {};
}

void FirstLines::append(std::string_view piece) {
    while (lineEnds_ < count_ && text_.size() < maxBytes_ && !piece.empty()) {
        const std::size_t room = maxBytes_ - text_.size();
        const std::size_t end = piece.find('\n');
        const std::size_t take =
            std::min(end == std::string_view::npos ? piece.size() : end + 1, room);
        text_.append(piece.substr(0, take));
        if (end != std::string_view::npos && take == end + 1) ++lineEnds_;
        piece.remove_prefix(take);
    }
}

}  // namespace vx
