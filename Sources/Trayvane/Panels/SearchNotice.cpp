#include "Trayvane/Panels/SearchNotice.h"

#include "MenuBarCore/Support/Localized.h"

namespace pellacor::app {

using core::localized;

std::string SearchNotice::noRoom(const std::string& name, const coordinator::NoRoom& why) {
    if (!why.pause) {
        return localized("%@ のアイコンはメニューバーに置く場所が無く、開けませんでした。"
                         "ほかのアイコンをどかそうとしましたが、メニューバーの制限が効きませんでした。",
                         {name});
    }
    using Kind = coordinator::PauseReason::Kind;
    switch (why.pause->kind()) {
    case Kind::optionKeyAtLaunch:
        return localized("%@ のアイコンはメニューバーに置く場所が無く、開けませんでした。"
                         "⇧ か ⌥ を押して起動した一時停止のあいだは、ほかのアイコンをどかして"
                         "場所を空けることもしません。再開してから押してください。",
                         {name});
    case Kind::osVersionChanged:
        return localized("%@ のアイコンはメニューバーに置く場所が無く、開けませんでした。"
                         "macOS が新しくなって念のため一時停止しているあいだは、ほかのアイコンをどかして"
                         "場所を空けることもしません。再開してから押してください。",
                         {name});
    case Kind::controlRemoved:
    case Kind::healthProblems:
        return localized("%@ のアイコンはメニューバーに置く場所が無く、開けませんでした。"
                         "問題があって一時停止しているあいだは、ほかのアイコンをどかして"
                         "場所を空けることもしません。再開してから押してください。",
                         {name});
    case Kind::manual:
        break;
    }
    return localized("%@ のアイコンはメニューバーに置く場所が無く、開けませんでした。"
                     "一時停止のあいだは、ほかのアイコンをどかして場所を空けることもしません。"
                     "再開してから押してください。",
                     {name});
}

} // namespace pellacor::app
