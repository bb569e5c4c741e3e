// The application object opens the display. Where none can be opened, Qt
// ends the program with an abort after several lines about its platform
// plugins; while a DisplayOpening lives, such a failure ends it instead with
// one line on standard error and status 1.
#pragma once

#include <QtGlobal>
#include <string>

namespace vx {

// The line said when no display could be opened, after the environment
// that names the displays.
std::string noDisplayMessage(const char* display, const char* waylandDisplay);

class DisplayOpening {
  public:
    DisplayOpening();
    // What Qt said on the way is passed on once the display is open.
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;
};

}  // namespace vx
