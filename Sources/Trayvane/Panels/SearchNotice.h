#pragma once

#include "Trayvane/Coordinator/NoRoom.h"

#include <string>

namespace pellacor::app {

// What the search panel says when a press opened nothing.
struct SearchNotice {
    // The application's item was not on the bar and got no room there: the
    // application by `name`, and why.
    static std::string noRoom(const std::string& name, const coordinator::NoRoom& why);
};

} // namespace pellacor::app
