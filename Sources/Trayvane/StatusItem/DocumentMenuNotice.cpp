/*
 * Maps a document notice to the warning line for the top of the control item's menu. There is one
 * localized text for each kind of save block, and nothing when no block is set.
 */
#include "Trayvane/StatusItem/DocumentMenuNotice.h"

#include "MenuBarCore/Support/Localized.h"

namespace pellacor::app {

std::optional<std::string> documentMenuNotice(const DocumentNotice& notice) {
    if (!notice.block) {
        return std::nullopt;
    }
    switch (*notice.block) {
    case DocumentNotice::Block::newerVersion:
        return core::localized("⚠ 保存のファイルは新しいバージョンのものです（変えた設定は保存しません）");
    case DocumentNotice::Block::unreadable:
        return core::localized("⚠ 保存のファイルが読めません（変えた設定は保存しません）");
    case DocumentNotice::Block::notYetRead:
        return core::localized("⚠ 保存のファイルをまだ読めていません（変えた設定は保存しません）");
    }
    // Reached only when the block holds a value outside the three named cases.
    return std::nullopt;
}

} // namespace pellacor::app
