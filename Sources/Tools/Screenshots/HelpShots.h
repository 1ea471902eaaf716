#pragma once

#include "Trayvane/Help/HelpTopic.h"

#include <QImage>
#include <optional>

namespace pellacor::screenshots {

// The help window as it opens: at its top or jumped to a topic's item, in
// Japanese or English; and the About window.
struct HelpState {
    const char* name;
    const char* localization;
    std::optional<app::HelpTopic> topic;
    bool dark;
};

QImage renderHelp(const HelpState& shot);

} // namespace pellacor::screenshots
