#include "output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "text.h"

namespace fns {

namespace {

// The first failed write to standard output, or 0. Once one has failed, the
// run writes no more there: a reader that missed a line must not be handed the
// lines after it as if nothing were missing.
int output_error = 0;

// Writes the whole text with as few write calls as the descriptor allows:
// each line reaches the reader (a pipe, a file) as soon as it is written, and
// nothing waits in a buffer for the exit. Returns 0 or the errno value.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n >= 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A descriptor handed over in non-blocking mode: wait for room.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void write_line(int fd, std::string_view line) {
    std::string text;
    text.reserve(line.size() + 1);
    text.append(line);
    text += '\n';
    const int e = write_all(fd, text);
    if (fd == STDOUT_FILENO) output_error = e;
}

// An escaped code point: "\u{hex}".
void append_code_point(std::string& out, unsigned value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", value);
    out += buf;
}

// The code point of a three-byte sequence that changes the order or the lines
// in which a terminal shows the text around it (direction marks, embeddings,
// overrides and isolates, line and paragraph separators, the byte order mark),
// else 0.
char32_t reordering_character(std::string_view sequence) {
    if (sequence.size() != 3) return 0;
    const char32_t c =
        (static_cast<char32_t>(static_cast<unsigned char>(sequence[0]) & 0x0F) << 12) |
        (static_cast<char32_t>(static_cast<unsigned char>(sequence[1]) & 0x3F) << 6) |
        (static_cast<unsigned char>(sequence[2]) & 0x3F);
    const bool shown_elsewhere = c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
                                 (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
    return shown_elsewhere ? c : 0;
}

}  // namespace

void say(std::string_view line) {
    if (output_error == 0) write_line(STDOUT_FILENO, line);
}

namespace {

std::vector<std::string>& held_lines() {
    static std::vector<std::string> lines;
    return lines;
}

}  // namespace

void hold_line(std::string line) {
    held_lines().push_back(std::move(line));
}

void say_held_lines() {
    for (const std::string& line : held_lines()) say(line);
    held_lines().clear();
}

void stop(std::string_view line) {
    say(line);
    finish(kOrderlyStopStatus);
}

void fatal(std::string_view message) {
    write_line(STDERR_FILENO, message);
    finish(kFatalStopStatus);
}

void finish(int status) {
    if (output_error != 0) {
        write_line(STDERR_FILENO,
                   "vxutil: Failed to write to standard output: " + os_error(output_error));
        status = kFatalStopStatus;
    }
    std::exit(status);
}

std::string os_error(int error_number) {
    return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
           ")";
}

namespace {

// Appends the text with the characters that could take hold of a terminal
// escaped, as debug_quote describes. Quoted: also \" \\ \t \r \n \0 as
// such; else the text's own quotes, backslashes, tabs and line ends stay.
void append_escaped(std::string& out, std::string_view text, bool quoted) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t bad = 0;
        const std::size_t n = utf8_sequence_length(text.substr(i), &bad);
        if (n == 0) {
            for (std::size_t k = 0; k < bad; ++k) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(text[i + k]));
                out += buf;
            }
            i += bad;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        if (n == 1 && !quoted) {
            if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
                append_code_point(out, c);
            } else {
                out += static_cast<char>(c);
            }
        } else if (n == 1) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\0':
                    out += "\\0";
                    break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        append_code_point(out, c);
                    } else {
                        out += static_cast<char>(c);
                    }
            }
        } else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            // U+0080..U+009F: the C1 control characters.
            append_code_point(out, static_cast<unsigned char>(text[i + 1]));
        } else if (const char32_t format = reordering_character(text.substr(i, n))) {
            append_code_point(out, static_cast<unsigned>(format));
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
}

}  // namespace

std::string debug_quote(std::string_view text) {
    std::string out = "\"";
    append_escaped(out, text, true);
    out += "\"";
    return out;
}

std::string clean_relayed(std::string_view text) {
    std::string out;
    append_escaped(out, text, false);
    return out;
}

}  // namespace fns
