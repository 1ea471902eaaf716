#pragma once

#include "Trayvane/Common/DocumentNotice.h"

#include <optional>
#include <string>

namespace pellacor::app {

// While saving is blocked, the notice at the top of the control item's menu;
// nothing otherwise.
std::optional<std::string> documentMenuNotice(const DocumentNotice& notice);

} // namespace pellacor::app
