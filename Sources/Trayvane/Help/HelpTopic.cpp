/*
 * Maps each help topic to three strings: a fixed case name, the Japanese heading that also serves
 * as the translation key, and an English heading. `title` picks the English or the Japanese
 * heading by the localization's prefix. `HelpWindow::show` tries `title`, then the translated key,
 * then the key itself as jump targets. Each switch ends with a fallback for a value outside the
 * enum, answered as `nothingHidden`.
 */
#include "Trayvane/Help/HelpTopic.h"

namespace pellacor::app {

std::string_view rawValue(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::osUpdated:
        return "osUpdated";
    case HelpTopic::warning:
        return "warning";
    case HelpTopic::nothingHidden:
        return "nothingHidden";
    case HelpTopic::permission:
        return "permission";
    case HelpTopic::hotkeys:
        return "hotkeys";
    case HelpTopic::notSaved:
        return "notSaved";
    case HelpTopic::notch:
        return "notch";
    }
    // Reached only by a value outside the enum's cases; it answers as `nothingHidden` does.
    return "nothingHidden";
}

// These Japanese headings must match the help text's item headings exactly, since
// `HelpWindow::jump` finds items by title.
std::string_view titleKey(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::osUpdated:
        return "macOS を新しくしたら一時停止になった";
    case HelpTopic::warning:
        return "操作口が三角の注意の印になっている";
    case HelpTopic::nothingHidden:
        return "何も隠れない";
    case HelpTopic::permission:
        return "許可したのに動かない";
    case HelpTopic::hotkeys:
        return "ホットキーが効かない";
    case HelpTopic::notSaved:
        return "変えた設定が保存されない";
    case HelpTopic::notch:
        return "ノッチに隠れるアイコン";
    }
    // Same fallback as `rawValue`, so an out-of-range value still names an existing item.
    return "何も隠れない";
}

namespace {

// The English help text's headings of the topics' items.
std::string_view englishTitle(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::osUpdated:
        return "Pellacor paused after a macOS update";
    case HelpTopic::warning:
        return "The control item shows a warning triangle";
    case HelpTopic::nothingHidden:
        return "Nothing is hidden";
    case HelpTopic::permission:
        return "It doesn't work even though I granted permission";
    case HelpTopic::hotkeys:
        return "The hot keys don't work";
    case HelpTopic::notSaved:
        return "Changes are not saved";
    case HelpTopic::notch:
        return "Icons behind the notch";
    }
    return "Nothing is hidden";
}

} // namespace

// A case-sensitive prefix test: "en-GB" gets the English heading, while "EN" and "ja" get the
// Japanese key. The key's translation is not looked up here; `HelpWindow::show` tries
// `core::localized(key)` as its next candidate.
std::string title(HelpTopic topic, std::string_view localization) {
    // Compared as written, as the help folders are: "EN" is no English.
    if (localization.starts_with("en")) {
        return std::string(englishTitle(topic));
    }
    return std::string(titleKey(topic));
}

} // namespace pellacor::app
