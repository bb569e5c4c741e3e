/*
 * Checks, repairs and trims UTF-8 text, with utf8_sequence_length at the centre of all three
 * tasks. is_valid_utf8 steps through the bytes one sequence at a time. decode_lossy copies clean
 * runs whole and puts one replacement character in place of each maximal invalid prefix.
 * trim_space measures characters at both ends with utf8_sequence_length and reads their code
 * points with decode_at.
 */
#include "text.h"

namespace fns {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// len must be a length that utf8_sequence_length returned for the start of s; the masks strip the
// lead and continuation marker bits. For example, 0xC2 0xA0 gives (0x02 << 6) | 0x20 = 0xA0, which
// counts as space.
char32_t decode_at(std::string_view s, std::size_t len) {
    auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    switch (len) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
    }
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t* maximal_invalid) {
    auto fail = [&](std::size_t consumed) -> std::size_t {
        if (maximal_invalid) *maximal_invalid = consumed;
        return 0;
    };
    // Callers always pass a non-empty view, since s[0] is read unchecked.
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) return 1;
    std::size_t need;
    // Only the second byte's range depends on the lead. E0 80 80, for instance, fails at index 1
    // with a maximal invalid prefix of 1.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        need = 2;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        need = 3;
        if (c0 == 0xE0) lo = 0xA0;  // no overlongs
        if (c0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        need = 4;
        if (c0 == 0xF0) lo = 0x90;  // no overlongs
        if (c0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return fail(1);
    }
    for (std::size_t i = 1; i < need; ++i) {
        // fail(i) reports the bytes accepted so far, so a truncated F0 90 80 at the end of the
        // input yields 3 and is replaced as one unit.
        if (i >= s.size()) return fail(i);
        const auto c = static_cast<unsigned char>(s[i]);
        const bool ok = i == 1 ? (c >= lo && c <= hi) : is_continuation(c);
        if (!ok) return fail(i);
    }
    return need;
}

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence_length(bytes.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string decode_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0, clean_start = 0;
    while (i < bytes.size()) {
        // ASCII bytes are not copied one by one; they stay in the clean run that starts at
        // clean_start until a bad sequence or the end flushes it.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t n = utf8_sequence_length(bytes.substr(i), &bad);
        if (n != 0) {
            i += n;
            continue;
        }
        out.append(bytes.substr(clean_start, i - clean_start));
        out.append(kReplacement);
        // bad is at least 1, so the loop always advances.
        i += bad;
        clean_start = i;
    }
    out.append(bytes.substr(clean_start));
    return out;
}

std::string_view trim_space(std::string_view text) {
    // Leading: decode forwards.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = utf8_sequence_length(text.substr(start));
        if (n == 0 || !is_unicode_space(decode_at(text.substr(start), n))) break;
        start += n;
    }
    // Trailing: step back over continuation bytes to the lead byte of the last character.
    std::size_t end = text.size();
    while (end > start) {
        std::size_t lead = end - 1;
        // Steps back at most three continuation bytes. An invalid or partial tail then fails the n
        // != end - lead test, which stops the trim.
        while (lead > start && end - lead < 4 &&
               is_continuation(static_cast<unsigned char>(text[lead])))
            --lead;
        const std::size_t n = utf8_sequence_length(text.substr(lead, end - lead));
        if (n != end - lead || !is_unicode_space(decode_at(text.substr(lead), n))) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

}  // namespace fns
