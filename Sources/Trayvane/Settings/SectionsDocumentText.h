#pragma once

#include "Trayvane/Common/DocumentNotice.h"

#include <optional>
#include <string>

namespace pellacor::app {

// What the sections page says about saving; nothing when all is well.
std::optional<std::string> sectionsSaveWarning(const DocumentNotice& notice);
// While saving is blocked, the line that says where the document the program
// could not take lies; nothing otherwise.
std::optional<std::string> documentPlaceLine(const DocumentNotice& notice);

} // namespace pellacor::app
