#include "Trayvane/Launch/LaunchOptions.h"

#include "MenuBarCore/Integrations/UrlComponents.h"
#include "Trayvane/Support/UpdateTransport.h"

#include <algorithm>
#include <string_view>

namespace pellacor::app {

namespace {

constexpr const char* usageLine = "使い方: pellacor [--scenario ファイル] [--update-connect-to "
                                  "ホスト:ポート:アドレス:ポート] [--] [URL…]\n";

// How many arguments one of Qt's own options spans (Qt reads them from the
// same command line, one dash or two): 1 or 2; 0 when it is none of them.
int qtOptionSpan(std::string_view argument) {
    static constexpr std::string_view withValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
        "display",     "geometry",           "name",          "title"};
    static constexpr std::string_view alone[] = {"reverse", "widgetcount", "nograb", "dograb"};
    static constexpr std::string_view attached[] = {"style=", "stylesheet=", "qmljsdebugger="};
    if (!argument.starts_with("-")) {
        return 0;
    }
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const auto is = [argument](std::string_view name) { return argument == name; };
    const auto begins = [argument](std::string_view prefix) { return argument.starts_with(prefix); };
    if (std::ranges::any_of(withValue, is)) {
        return 2;
    }
    return std::ranges::any_of(alone, is) || std::ranges::any_of(attached, begins) ? 1 : 0;
}

// The value of one of the program's options, given as "--name VALUE" or
// "--name=VALUE"; nothing when `arguments[i]` is not that option. Moves `i` past it.
std::optional<std::string> optionValue(std::string_view name, const std::vector<std::string>& arguments,
                                       std::size_t& i, std::vector<std::string>& kept, bool& missing) {
    const std::string_view argument = arguments[i];
    if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
        kept.push_back(arguments[i]);
        return std::string(argument.substr(name.size() + 1));
    }
    if (argument != name) {
        return std::nullopt;
    }
    if (i + 1 >= arguments.size()) {
        missing = true;
        return std::nullopt;
    }
    kept.push_back(arguments[i]);
    kept.push_back(arguments[i + 1]);
    return arguments[++i];
}

} // namespace

std::variant<LaunchOptions, LaunchRefusal> parseLaunchOptions(const std::vector<std::string>& arguments) {
    LaunchOptions options;
    if (arguments.empty()) {
        return options;
    }
    options.kept.push_back(arguments[0]);
    // "--" ends the options, as everywhere: what follows is URLs, whatever it
    // begins with.
    bool optionsEnded = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((optionsEnded || !argument.starts_with("-")) && core::UrlComponents::schemeOf(argument)) {
            options.urls.push_back(argument);
            continue;
        }
        if (optionsEnded) {
            return LaunchRefusal{"URL ではありません（-- の後は URL だけです）: " + argument};
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        bool missing = false;
        if (auto file = optionValue("--scenario", arguments, i, options.kept, missing)) {
            options.scenarioFile = std::move(*file);
        } else if (auto target = optionValue("--update-connect-to", arguments, i, options.kept, missing)) {
            if (!UpdateTransport::isConnectTarget(*target)) {
                return LaunchRefusal{
                    "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: " + *target};
            }
            options.updateConnectTo.push_back(std::move(*target));
        } else if (missing) {
            return LaunchRefusal{argument + " の後に値がありません"};
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
            return options;
        } else if (const auto span = static_cast<std::size_t>(qtOptionSpan(argument)); span > 0) {
            if (i + span > arguments.size()) {
                return LaunchRefusal{argument + " の後に値がありません"};
            }
            // Qt's own, read by Qt; kept for a relaunch.
            for (std::size_t j = 0; j < span; ++j) {
                options.kept.push_back(arguments[i + j]);
            }
            i += span - 1;
        } else if (argument.starts_with("-")) {
            return LaunchRefusal{"知らないオプションです: " + argument};
        } else {
            return LaunchRefusal{"URL でも、オプションでもありません: " + argument};
        }
    }
    return options;
}

void printLaunchUsage(std::FILE* to) {
    std::fputs(usageLine, to);
    std::fputs("  --scenario ファイル\n"
               "      デモのデスクトップを、組み込みのものの代わりに、このシナリオ（JSON）で始めます\n"
               "  --update-connect-to ホスト:ポート:アドレス:ポート\n"
               "      アップデートの確認が ホスト:ポート に問い合わせるとき、アドレス:ポート につなぎます\n"
               "      （問い合わせる名前と、確かめる証明書の名前は ホスト のままです）\n"
               "  --\n"
               "      オプションはここまでです。後に続くものは、- で始まっていても URL として読みます\n"
               "  URL\n"
               "      pellacor://reveal?all=1 のような、このプログラムの URL の命令。動いている Pellacor\n"
               "      に渡します。動いていなければ、このプログラムが起動してから動かします\n"
               "動いている Pellacor に渡したときの終了の状態: 0 すべて動いた（起動の途中なら、動くのを\n"
               "待っている）、1 動かなかった URL がある（理由は標準エラーに）か、渡せなかった。\n"
               "2 は使い方の誤りです\n",
               to);
}

int refuseLaunch(const LaunchRefusal& refusal) {
    std::fprintf(stderr, "pellacor: %s\n", refusal.reason.c_str());
    std::fputs(usageLine, stderr);
    return LaunchOptions::usageStatus;
}

} // namespace pellacor::app
