// The tool's three ways out and the texts its messages are made of.
//
// Every line the tool writes itself goes to standard output, each in one write
// as soon as it is made. An orderly stop writes one line there and ends with
// status 1; a fatal stop writes its message to standard error and ends with
// status 101. A write to standard output that fails (the reader gone, a full
// disk) does not stop the run: it goes on writing nothing more there, and its
// end, whichever it is, writes one message to standard error and has status 101.
#pragma once

#include <string>
#include <string_view>

namespace fns {

constexpr int kOrderlyStopStatus = 1;
constexpr int kFatalStopStatus = 101;

// Writes one line to standard output.
void say(std::string_view line);

// Keeps a line to be written later, by say_held_lines: what the run's checks
// of its own work found is told together, just before the blessing. A run
// that stops before then drops them (the next run checks again).
void hold_line(std::string line);
void say_held_lines();

[[noreturn]] void stop(std::string_view line);
[[noreturn]] void fatal(std::string_view message);
// Ends the process with the status, or with 101 after a failed write (above).
[[noreturn]] void finish(int status);

// "<system text> (os error N)".
std::string os_error(int error_number);

// The text in double quotes with \" \\ \t \r \n \0 escaped, other control
// characters and the characters that reorder or break the text around them
// (U+200E, U+200F, U+2028 to U+202E, U+2066 to U+2069, U+FEFF) as \u{hex},
// and bytes that are not UTF-8 as \xNN.
std::string debug_quote(std::string_view text);

// A platform tool's output as the tool writes it on: ordinary text, tabs and
// line ends stay as they are; the other characters that debug_quote escapes
// are escaped the same way, so that a volume's name in it cannot take hold
// of the terminal.
std::string clean_relayed(std::string_view text);

}  // namespace fns
