/*
 * Builds the rules page's warning from one sentence for the notice's block reason, a fixed
 * sentence saying that edits here are not saved, and the document's place on a line of its own.
 */
#include "Trayvane/Settings/RulesDocumentText.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/SectionsDocumentText.h"

namespace pellacor::app {

std::optional<std::string> rulesDocumentWarning(const DocumentNotice& notice) {
    // No block means the rules were read, so there is no warning.
    if (!notice.block) {
        return std::nullopt;
    }
    std::string why;
    switch (*notice.block) {
    case DocumentNotice::Block::newerVersion:
        why = core::localized("新しいバージョンのアプリが書いた保存なので、そこにあるルールは読めず、"
                              "ここには出ていません。");
        break;
    case DocumentNotice::Block::unreadable:
        why = core::localized("保存のファイルが読めないので、そこにあるルールはここには出ていません。");
        break;
    case DocumentNotice::Block::notYetRead:
        why =
            core::localized("保存のファイルをまだ読めていないので、そこにあるルールはここには出ていません。");
        break;
    }
    return why +
           core::localized(
               "ここで足したり変えたりしたルールは保存しません（ファイルはそのまま残しています）。") +
           "\n" + *documentPlaceLine(notice);
}

} // namespace pellacor::app
