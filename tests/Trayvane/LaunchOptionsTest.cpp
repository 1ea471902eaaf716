#include "Trayvane/Launch/LaunchOptions.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using app::LaunchOptions;
using app::LaunchRefusal;

namespace {

std::string describe(const std::vector<std::string>& words) {
    std::string text = "[";
    for (const auto& word : words) {
        text += (text.size() > 1 ? ", \"" : "\"") + word + "\"";
    }
    return text + "]";
}

std::string describe(const LaunchOptions& options) {
    return "scenario " + options.scenarioFile.value_or("(none)") + ", connect to " +
           describe(options.updateConnectTo) + ", urls " + describe(options.urls) + ", kept " +
           describe(options.kept) + (options.help ? ", help" : "");
}

const std::string program = "/usr/bin/pellacor";
const std::string target = "updates.example:443:127.0.0.1:8443";

// A command line with the program's name first.
std::vector<std::string> line(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    return arguments;
}

struct Accepted {
    const char* name;
    std::vector<std::string> arguments;
    LaunchOptions expected;
};

// Every form the usage names, Qt's own options beside them, and what a
// relaunch keeps of each: the options and their values, never the URLs.
const Accepted accepted[] = {
    {"the program alone", line({}), {.kept = {program}}},
    {"no arguments at all", {}, {}},
    {"--scenario FILE",
     line({"--scenario", "desk.json"}),
     {.scenarioFile = "desk.json", .kept = {program, "--scenario", "desk.json"}}},
    {"--scenario=FILE",
     line({"--scenario=desk.json"}),
     {.scenarioFile = "desk.json", .kept = {program, "--scenario=desk.json"}}},
    {"the value after --scenario is taken whatever it looks like",
     line({"--scenario", "--help"}),
     {.scenarioFile = "--help", .kept = {program, "--scenario", "--help"}}},
    {"the last --scenario counts",
     line({"--scenario", "a.json", "--scenario=b.json"}),
     {.scenarioFile = "b.json", .kept = {program, "--scenario", "a.json", "--scenario=b.json"}}},
    {"--update-connect-to in both forms, in their order",
     line({"--update-connect-to", target, "--update-connect-to=mirror.example:443:10.0.0.2:443"}),
     {.updateConnectTo = {target, "mirror.example:443:10.0.0.2:443"},
      .kept = {program, "--update-connect-to", target,
               "--update-connect-to=mirror.example:443:10.0.0.2:443"}}},
    {"URLs among the options, left out of what a relaunch keeps",
     line({"pellacor://reveal?all=1", "--scenario", "desk.json", "pellacor://collapse"}),
     {.scenarioFile = "desk.json",
      .urls = {"pellacor://reveal?all=1", "pellacor://collapse"},
      .kept = {program, "--scenario", "desk.json"}}},
    {"Qt's own options with one dash or two, with their values",
     line({"-platform", "offscreen", "--style", "fusion", "-reverse", "-stylesheet=dark.qss",
           "--qwindowtitle", "Desk"}),
     {.kept = {program, "-platform", "offscreen", "--style", "fusion", "-reverse", "-stylesheet=dark.qss",
               "--qwindowtitle", "Desk"}}},
    {"a Qt option's value that looks like a URL is the option's",
     line({"-name", "pellacor://reveal"}),
     {.kept = {program, "-name", "pellacor://reveal"}}},
    {"--help, and what follows it is not read",
     line({"--help", "--bogus"}),
     {.kept = {program}, .help = true}},
    {"-h", line({"-h"}), {.kept = {program}, .help = true}},
    {"-- ends the options: URLs after it",
     line({"--scenario", "desk.json", "--", "pellacor://reveal", "pellacor://collapse"}),
     {.scenarioFile = "desk.json",
      .urls = {"pellacor://reveal", "pellacor://collapse"},
      .kept = {program, "--scenario", "desk.json"}}},
    {"-- with nothing after it", line({"--"}), {.kept = {program}}},
    {"a -- that is an option's value ends nothing",
     line({"--scenario", "--", "pellacor://reveal"}),
     {.scenarioFile = "--", .urls = {"pellacor://reveal"}, .kept = {program, "--scenario", "--"}}},
};

TEST(LaunchOptionsTest, ReadsEveryFormOfTheUsageAndQtsOwnOptions) {
    for (const auto& [name, arguments, expected] : accepted) {
        SCOPED_TRACE(name);
        const auto parsed = app::parseLaunchOptions(arguments);
        const auto* options = std::get_if<LaunchOptions>(&parsed);
        ASSERT_NE(options, nullptr) << "refused: " << std::get<LaunchRefusal>(parsed).reason;
        EXPECT_TRUE(*options == expected) << describe(*options) << "\ninstead of\n" << describe(expected);
    }
}

struct Refused {
    const char* name;
    std::vector<std::string> arguments;
    std::string reason;
};

const Refused refused[] = {
    {"an unknown option", line({"--bogus"}), "知らないオプションです: --bogus"},
    {"an unknown option before a URL", line({"-x", "pellacor://reveal"}), "知らないオプションです: -x"},
    {"an option that begins like one of the program's", line({"--scenario-file", "desk.json"}),
     "知らないオプションです: --scenario-file"},
    {"a Qt option in a form Qt does not read", line({"--platform=offscreen"}),
     "知らないオプションです: --platform=offscreen"},
    {"--update-connect-to of one field", line({"--update-connect-to", "nonsense"}),
     "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: nonsense"},
    {"--update-connect-to= of three fields", line({"--update-connect-to=a:443:b"}),
     "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: a:443:b"},
    {"--update-connect-to with a port that is no number, after a URL",
     line({"pellacor://collapse", "--update-connect-to", "a:https:127.0.0.1:1"}),
     "--update-connect-to は ホスト:ポート:アドレス:ポート の形で与えてください: a:https:127.0.0.1:1"},
    {"--update-connect-to without its value", line({"--update-connect-to"}),
     "--update-connect-to の後に値がありません"},
    {"--scenario without its value", line({"pellacor://reveal", "--scenario"}),
     "--scenario の後に値がありません"},
    {"a Qt option without its value", line({"pellacor://reveal", "-platform"}),
     "-platform の後に値がありません"},
    {"a word that is neither URL nor option", line({"collapse"}),
     "URL でも、オプションでもありません: collapse"},
    {"an empty argument", line({""}), "URL でも、オプションでもありません: "},
    {"the first fault is the one said", line({"collapse", "--bogus"}),
     "URL でも、オプションでもありません: collapse"},
    {"a refusal before --help wins over it", line({"--bogus", "--help"}), "知らないオプションです: --bogus"},
    // After "--" nothing is an option, whatever it begins with.
    {"a word with a dash after --", line({"--", "-x"}), "URL ではありません（-- の後は URL だけです）: -x"},
    {"the program's own option after --", line({"--", "pellacor://reveal", "--scenario", "desk.json"}),
     "URL ではありません（-- の後は URL だけです）: --scenario"},
    {"--help after --", line({"--", "--help"}), "URL ではありません（-- の後は URL だけです）: --help"},
    {"a second --", line({"--", "--"}), "URL ではありません（-- の後は URL だけです）: --"},
};

TEST(LaunchOptionsTest, RefusesTheWholeLineWithTheFirstFaultsReason) {
    for (const auto& [name, arguments, reason] : refused) {
        SCOPED_TRACE(name);
        const auto parsed = app::parseLaunchOptions(arguments);
        const auto* refusal = std::get_if<LaunchRefusal>(&parsed);
        ASSERT_NE(refusal, nullptr) << "accepted: " << describe(std::get<LaunchOptions>(parsed));
        EXPECT_EQ(refusal->reason, reason);
    }
}

} // namespace

} // namespace PELLACOR_TEST_FILE
