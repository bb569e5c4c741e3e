// Named sounds from the desktop's sound theme.
#pragma once

#include <memory>
#include <string>

#include "platform.h"

namespace vx {

// Empty when the sound theme has no sound of that name.
std::shared_ptr<Sound> themeSoundNamed(const std::string& name);

}  // namespace vx
