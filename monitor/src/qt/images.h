// The application's images by name ("vx.tiff", "running.tiff", ...).
#pragma once

#include <QIcon>
#include <string>

namespace vx {

// Null when the application has no image of that name.
QIcon namedImage(const std::string& name, bool isTemplate = false);

}  // namespace vx
