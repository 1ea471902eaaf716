#pragma once

// Names the pictures give to profiles and applications.
#include <string>
#include <utility>
#include <vector>

namespace pellacor::screenshots {

// Applications' bundle identifiers and their names.
using AppNames = std::vector<std::pair<std::string, std::string>>;

// A profile's name as long as names may be: 40 characters.
inline const std::string longestProfileName =
    "夏休みに家族で海と山へ出かけるときだけ使う、旅行用のとても長い名前のプロファイル";

// Four application names of 26, 40, 40 and 63 characters that begin alike
// and part only near their ends (the two of 40 in a single character).
inline std::vector<std::string> twinApplicationNames() {
    const std::string start = "とても長い名前のアプリケーション・プロフェッショナル";
    return {start, start + "・エディション二〇二六個人用", start + "・エディション二〇二六法人用",
            start + "・エディション・クラウド同期と共有と保管の拡張パック付き特別二〇二六法人用"};
}

} // namespace pellacor::screenshots
