#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vxsim {

// The text of one volume's "info" listing: groups of "   Key:   value" lines
// separated by empty lines, values aligned to one column. Line order and
// grouping are kept through parse() and format().
class Listing {
  public:
    static Listing parse(std::string_view text);
    std::string format() const;

    // The value of `key` (whole text after the first colon), or nullptr.
    const std::string* find(std::string_view key) const;
    std::string get(std::string_view key) const;  // empty when missing
    bool has(std::string_view key) const { return find(key) != nullptr; }

    // Replaces the value of `key`, or inserts the key where it belongs in
    // the usual key order.
    void set(std::string_view key, std::string value);
    bool erase(std::string_view key);
    // Sets every key of `other` to its value there.
    void update(const Listing& other);

    // Starts a new group of lines (an empty line in the text).
    void add_break();
    // Appends at the end without looking at the key order (for building).
    void add(std::string key, std::string value);

  private:
    struct Line {
        bool is_break = false;
        std::string key;    // empty for a break or a line without a colon
        std::string value;  // whole text of a line without a colon
        bool has_colon = false;
    };
    std::vector<Line> lines_;
};

}  // namespace vxsim
