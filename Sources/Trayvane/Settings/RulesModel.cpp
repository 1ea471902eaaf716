/*
 * Answers the rules page's questions from the stored rows and the handed-over actions; the setters
 * and their notifications are in the header.
 */
#include "Trayvane/Settings/RulesModel.h"

#include "MenuBarCore/Support/Localized.h"

#include <algorithm>

namespace pellacor::app {

void RulesModel::update(std::vector<RuleRow> rows, std::vector<ProfileChoice> profiles) {
    // Rows before profiles, so an observer of profiles already sees the new rows.
    setRows(std::move(rows));
    setProfiles(std::move(profiles));
}

std::optional<std::string> RulesModel::applyingNote() const {
    // The first applying row in priority order is the one named, even if more rows are applying.
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [](const RuleRow& row) { return row.isApplying; });
    if (found == rows_.end()) {
        return std::nullopt;
    }
    return core::localized("いまは「%@」が%@ので、「%@」に切り替えています。",
                           {found->appName, core::phrase(found->condition), found->profileName});
}

bool RulesModel::exists(std::string_view bundleID, core::AppRule::Condition condition) const {
    return std::any_of(rows_.begin(), rows_.end(), [&](const RuleRow& row) {
        return row.bundleID == bundleID && row.condition == condition;
    });
}

std::optional<std::string> RulesModel::frontmostNote(const std::string& bundleID) const {
    // An unset question and a "no" answer both give no note.
    if (!actions_->isMenuBarOnly || !actions_->isMenuBarOnly(bundleID)) {
        return std::nullopt;
    }
    return core::localized("メニューバーだけのアプリは前面に来ないので、「%@」では切り替わりません。",
                           {core::title(core::AppRule::Condition::frontmost)});
}

} // namespace pellacor::app
