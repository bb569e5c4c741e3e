#pragma once

#include <stdexcept>
#include <string>

namespace vxsim {

// Ends the current stand-in: main() prints the message on stderr and exits
// with the status.
class SimError : public std::runtime_error {
  public:
    SimError(std::string message, int status)
        : std::runtime_error(std::move(message)), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// The system's text for errno value `err`.
std::string errno_text(int err);

}  // namespace vxsim
