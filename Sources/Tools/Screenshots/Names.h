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

} // namespace pellacor::screenshots
