// Text helpers: UTF-8 validation and lossy decoding, Unicode white-space trimming.
#pragma once

#include <string>
#include <string_view>

namespace fns {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string decode_lossy(std::string_view bytes);

// The text without Unicode white space (the White_Space property) at either end.
// Bytes that are not valid UTF-8 count as non-space.
std::string_view trim_space(std::string_view text);

// Length of the well-formed UTF-8 sequence at the start of bytes, or 0 when the
// first byte does not begin one; *maximal_invalid is set to the number of bytes
// that form the maximal invalid prefix (at least 1) when 0 is returned.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t* maximal_invalid = nullptr);

}  // namespace fns
