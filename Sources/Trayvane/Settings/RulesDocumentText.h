#pragma once

#include "Trayvane/Common/DocumentNotice.h"

#include <optional>
#include <string>

namespace pellacor::app {

// While saving is blocked, what the rules page says in place of the rules it
// could not read, with the document's place; nothing otherwise.
std::optional<std::string> rulesDocumentWarning(const DocumentNotice& notice);

} // namespace pellacor::app
