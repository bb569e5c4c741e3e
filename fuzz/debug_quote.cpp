// Debug quoting must be readable (valid UTF-8, no raw control characters) and
// lose nothing: reading the escapes back gives the original bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fns/output.h"
#include "fns/text.h"

namespace {

// Encodes code point c as UTF-8 in one to three bytes, so only values below 0x10000 come out
// whole; 0xE9 gives C3 A9.
void append_utf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads the debug quoting back: the text between the outer quotes, with each escape turned into
// the bytes it names; any other escape letter aborts.
std::string unquote(const std::string& q) {
    if (q.size() < 2 || q.front() != '"' || q.back() != '"') std::abort();
    std::string out;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        // A bare quote inside the outer pair means the quoting left it unescaped.
        if (q[i] == '"') std::abort();
        if (q[i] != '\\') {
            out += q[i];
            continue;
        }
        const char e = q[++i];
        switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case '0':
                out += '\0';
                break;
            case 'x':
                // Two hex digits follow the x; adding 2 here and the loop's own step then move
                // past both.
                out += static_cast<char>(std::stoul(q.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            case 'u': {
                // The code point's digits sit between the brace after u and the next closing
                // brace; i then lands on that brace.
                const std::size_t close = q.find('}', i);
                append_utf8(out, std::stoul(q.substr(i + 2, close - i - 2), nullptr, 16));
                i = close;
                break;
            }
            default:
                std::abort();
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string quoted = fns::debug_quote(text);
    if (!fns::is_valid_utf8(quoted)) std::abort();
    for (const char c : quoted)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    // Round trip: every input byte, NUL and invalid UTF-8 included, must come back.
    if (unquote(quoted) != text) std::abort();
    return 0;
}
