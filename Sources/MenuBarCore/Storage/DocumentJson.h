#pragma once

#include "MenuBarCore/Support/JsonCodingFwd.h"

#include <optional>
#include <string_view>

namespace pellacor::core {

// Parses the state document's text. JSON's grammar allows values that no
// double and no UTF-16 text can hold: a number beyond the largest double
// (1e400), a string with half of a surrogate pair ("\ud800"). Other readers
// take them (as infinity, as a replacement character); the strict parser
// refuses the whole text for one of them. Here each such value becomes a
// stand-in that is of no JSON type at all, so a member the program ignores
// may hold one and the document still reads, while a member it reads fails
// its type check there as for any other wrong value. Object keys stay
// strict: a key that cannot be held refuses the text. Nothing when the text
// is not JSON.
std::optional<Json> parseDocumentJson(std::string_view text);

} // namespace pellacor::core
