/*
 * Quotes a word for /bin/sh by returning it as it is when every byte is in the plain set, and
 * otherwise wrapping it in single quotes.
 */
#include "shell_quote.h"

namespace vx {
namespace {

bool isPlain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
           c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@' ||
           c == '%';
}

}  // namespace

std::string shellQuoted(std::string_view word) {
    // An empty word is never plain, so it comes out as '' and still stands as one word.
    bool plain = !word.empty();
    for (char c : word) plain = plain && isPlain(c);
    if (plain) return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

}  // namespace vx
