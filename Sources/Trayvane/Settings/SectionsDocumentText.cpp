#include "Trayvane/Settings/SectionsDocumentText.h"

#include "MenuBarCore/Support/Localized.h"

namespace pellacor::app {

std::optional<std::string> sectionsSaveWarning(const DocumentNotice& notice) {
    if (notice.block) {
        switch (*notice.block) {
        case DocumentNotice::Block::newerVersion:
            return core::localized("新しいバージョンのアプリが書いた保存なので、変えた振り分けは保存しません"
                                   "（ファイルはそのまま残しています）。");
        case DocumentNotice::Block::unreadable:
            return core::localized("保存のファイルが読めないので、変えた振り分けは保存しません"
                                   "（ファイルはそのまま残しています）。");
        case DocumentNotice::Block::notYetRead:
            return core::localized("保存のファイルをまだ読めていないので、変えた振り分けは保存しません"
                                   "（ファイルはそのまま残しています）。");
        }
    }
    if (notice.saveFailed) {
        return core::localized(
            "振り分けを保存できませんでした。アプリを終了すると、変えた分は元に戻ります。");
    }
    return std::nullopt;
}

std::optional<std::string> documentPlaceLine(const DocumentNotice& notice) {
    if (!notice.block) {
        return std::nullopt;
    }
    return core::localized("保存のファイルの場所：%@", {notice.file.string()});
}

} // namespace pellacor::app
