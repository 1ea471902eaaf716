/*
 * Holds the one constant table of feature switches, one row per `core::FeatureSwitch` in
 * `core::allFeatureSwitches` order, and answers lookups and stored values from it. A compile-time
 * check keeps the rows in step with the switch order and bars a converting row that is on when
 * absent. `of` then indexes the array directly through `core::indexOf`, and `stored` reads the
 * user defaults the way the row's `converts` flag says.
 */
#include "Trayvane/Common/FeatureSwitchTable.h"

namespace pellacor::app {

using core::FeatureSwitch;

namespace {

// The text fields are views of string literals and `key` points at one, so they stay valid for the
// whole run; `DefaultsKey::featureSwitch` hands out that pointer.
constexpr std::array<FeatureSwitchInfo, core::featureSwitchCount> table{{
    {
        .which = FeatureSwitch::hoverReveal,
        .name = "hoverReveal",
        .key = "hoverRevealEnabled",
        .whenAbsent = false,
        .converts = true,
        .label = "マウスを乗せて出す",
        .help = "このアプリのアイコンか、メニューバーの右側の空いている所にマウスを 0.3 "
                "秒乗せると、隠したアイコンが出ます。アイコンの上や、メニューを開いている間は出しません。",
        .logLine = "マウスを乗せて出すを{}にしました",
    },
    {
        .which = FeatureSwitch::belowBar,
        .name = "belowBar",
        .key = "belowBarEnabled",
        .whenAbsent = false,
        .converts = true,
        .label = "下の段に出す",
        .help = "隠したアイコンをメニューバーに戻す代わりに、メニューバーのすぐ下に並べて出します。"
                "並んだアイコンを押すと、そのアプリのメニューが開きます。"
                "⇧クリックは、今までどおりメニューバーに全部出します。",
        .logLine = "下の段を{}にしました",
    },
    {
        .which = FeatureSwitch::userSwitcherStandIn,
        .name = "userSwitcherStandIn",
        .key = "userSwitcherStandInEnabled",
        .whenAbsent = true,
        .converts = false,
        .label = "ユーザの切り替えの代わりのアイコン（ユーザ名など）を出す",
        .help = "システム設定の「メニューバー」で「ファストユーザスイッチ」を入にしているときだけ出ます。"
                "そこを変えたときは、一時停止して再開するか、Pellacor を開き直すと合わせます。"
                "しまっている間は、ファストユーザスイッチのアイコンを macOS が消します。"
                "その間だけ、同じ形のアイコンを代わりに出します。"
                "押すと、隠したアイコンを少しの間だけ全部出して、本物のメニューを開きます。"
                "メニューを閉じると、しまい直します。",
        .logLine = "利用者の切り替えの代わりのアイコンを{}にしました",
    },
    {
        .which = FeatureSwitch::dragSort,
        .name = "dragSort",
        .key = "dragSortEnabled",
        .whenAbsent = true,
        .converts = false,
        .label = "⌘ドラッグで置き場所を変える",
        .help = "⌘ を押しながらアイコンをドラッグして、"
                "このアプリのアイコンより右に置くと「表示」、左に置くと「隠す」になります。"
                "このアプリのアイコンを動かすと、見えているアイコン全部の置き場所が、左右で決まり直します。",
        .logLine = "⌘ドラッグで区画を変えるを{}にしました",
    },
    {
        .which = FeatureSwitch::notchOverflow,
        .name = "notchOverflow",
        .key = "notchOverflowEnabled",
        .whenAbsent = true,
        .converts = false,
        .label = "入りきらないアプリを下の段へ",
        .help =
            "ノッチのある画面でメニューバーがいっぱいになると、"
            "macOS は入りきらないアイコンを「≪」の後ろへ畳んで見えなくします。"
            "しまっている間、「表示」のアプリがそうなったら、左のものから一時的に隠して、下の段に並べます。"
            "空きができたら戻します。置き場所は変えません。"
            "「下の段に出す」が切のときは、このアプリのアイコンが畳まれたときだけ働きます。"
            "そのアイコンがメニューバーに戻るように「表示」のアプリを左のものから一時的に隠し、"
            "隠したアプリの名前をこのアプリのメニューに出します。次に起動するか、一時停止から再開するまで続け"
            "ます。",
        .logLine = "入りきらないアプリを下の段へを{}にしました",
    },
}};

// The lambda is evaluated at compile time; a row out of place, or one that both converts and is on
// when absent, stops the build with the message below.
static_assert(
    [] {
        for (std::size_t index = 0; index < table.size(); ++index) {
            const FeatureSwitchInfo& row = table[index];
            // Each row at its switch's place; a converting read is off when absent.
            if (row.which != core::allFeatureSwitches[index] || (row.converts && row.whenAbsent)) {
                return false;
            }
        }
        return true;
    }(),
    "one row per switch, in the switches' order");

} // namespace

const std::array<FeatureSwitchInfo, core::featureSwitchCount>& FeatureSwitchTable::all() {
    return table;
}

const FeatureSwitchInfo& FeatureSwitchTable::of(FeatureSwitch which) {
    // No bounds check here; the static assertion above is what lines each index up with its
    // switch.
    return table[core::indexOf(which)];
}

bool FeatureSwitchTable::stored(const UserDefaults& defaults, FeatureSwitch which) {
    const FeatureSwitchInfo& row = of(which);
    // For example, hoverReveal converts, so stored text "yes" or the number 1 reads as on and an
    // absent key as off; userSwitcherStandIn does not, so text "yes" reads as absent and gives its
    // `whenAbsent`, true.
    return row.converts ? defaults.boolean(row.key) : defaults.boolValue(row.key).value_or(row.whenAbsent);
}

} // namespace pellacor::app
