/*
 * Implements the command-line tool that lists shortcuts, actions and profiles and asks the running
 * program to act. `run` removes the first "--" and records in `operandsFrom` where the words that
 * followed it begin, then dispatches on the first word. `Words::rest` peels one word at a time for
 * each nested subcommand. `phrases` and `intents` print from static tables and never contact the
 * program. `profiles` and `run` build an `InstanceRequest` and send it through `askOrSay`, which
 * turns every failure, problem or refusal into a line on standard error. Each command returns
 * `succeeded`, `failed` or `usageError`.
 */
#include "Trayvane/Integrations/ShortcutsCommand.h"

#include "MenuBarCore/Integrations/IntentProblem.h"
#include "Trayvane/Integrations/Intents/CollapseIntent.h"
#include "Trayvane/Integrations/Intents/PauseIntent.h"
#include "Trayvane/Integrations/Intents/ResumeIntent.h"
#include "Trayvane/Integrations/Intents/RevealIntent.h"
#include "Trayvane/Integrations/Intents/SwitchProfileIntent.h"
#include "Trayvane/Integrations/TrayvaneShortcuts.h"

#include <algorithm>

namespace pellacor::app {

using core::ExternalCommand;
using core::InstanceReply;
using core::InstanceRequest;
using core::IntentProblem;

namespace {

// The order of this table is the order in which `intents` prints the actions.
constexpr const IntentDescription* allIntents[] = {
    &RevealIntent::description, &CollapseIntent::description, &SwitchProfileIntent::description,
    &PauseIntent::description,  &ResumeIntent::description,
};

// A request to the program is one message of at most 64 KiB.
constexpr const char* tooLongText = "文字が長すぎて送れません（一度に送れるのは 64 KiB まで）";
// Chosen instead of `tooLongText` when a profiles request by identifiers grows past the size
// limit.
constexpr const char* tooManyIDs = "ID が多すぎて送れません（一度に送れるのは 64 KiB まで）";

// One tab-separated line per profile, identifier then title; written to standard output for
// listings and to standard error for ambiguous names.
void printProfiles(std::ostream& out, const std::vector<core::ProfileEntity>& profiles) {
    for (const auto& profile : profiles) {
        out << profile.id.uuidString() << '\t' << profile.title() << '\n';
    }
}

} // namespace

// Writes to any stream: standard output when help is asked for, standard error after a usage
// error.
void ShortcutsCommand::printUsage(std::ostream& to) {
    to << "使い方: pellacor-shortcuts phrases\n"
          "        pellacor-shortcuts intents\n"
          "        pellacor-shortcuts profiles [文字]\n"
          "        pellacor-shortcuts profiles --id ID [--id ID...]\n"
          "        pellacor-shortcuts run reveal [--all] | collapse | pause | resume\n"
          "        pellacor-shortcuts run switch-profile ID | 名前 | --next\n"
          "  phrases   用意してあるショートカット: 言い方、短い名前、記号、アクション\n"
          "  intents   アクション: 名前、題、項目、まとめ\n"
          "  profiles  名前に 文字 を含むプロファイル（ID と名前）。文字 が無ければすべて。\n"
          "            --id を付けると、その ID のプロファイル\n"
          "  run       動いている Pellacor でアクションを実行します（起動を 30 秒まで待ちます）。\n"
          "            switch-profile --next は、いまのプロファイルの次のものに切り替えます\n"
          "  --        オプションはここまでです。後に続くものは、- で始まっていても名前や文字として読みます\n"
          "終了の状態: 0 できた、1 できなかった（理由は標準エラーに）、2 使い方の誤り\n";
}

// Every usage error prints its reason, then the whole usage text, and gives `usageError`.
int ShortcutsCommand::usage(const std::string& why) {
    err_ << "pellacor-shortcuts: " << why << '\n';
    printUsage(err_);
    return usageError;
}

// Drops the first word and moves `operandsFrom` down by one so that it still marks the same word.
// "run -- reveal" is kept as the words "run" and "reveal" with `operandsFrom` 1; `rest` gives
// "reveal" with 0, and 0 stays 0.
ShortcutsCommand::Words ShortcutsCommand::Words::rest() const {
    Words after;
    if (!words.empty()) {
        after.words.assign(words.begin() + 1, words.end());
        after.operandsFrom = operandsFrom > 0 ? operandsFrom - 1 : 0;
    }
    return after;
}

int ShortcutsCommand::run(const std::vector<std::string>& arguments) {
    Words all;
    all.words = arguments;
    // With no "--", the mark lies past the last word.
    all.operandsFrom = arguments.size();
    // Only the first "--" is removed; any later "--" stays as an ordinary word after the mark.
    if (const auto end = std::find(arguments.begin(), arguments.end(), "--"); end != arguments.end()) {
        all.operandsFrom = static_cast<std::size_t>(end - arguments.begin());
        all.words.erase(all.words.begin() + static_cast<std::ptrdiff_t>(all.operandsFrom));
    }
    if (all.empty()) {
        return usage("コマンドがありません");
    }
    const std::string& command = all[0];
    const Words rest = all.rest();
    // Help is recognized only as the first word; "profiles --help" goes to `profiles`, which
    // judges the word for itself.
    if (all.isOption(0, "--help") || all.isOption(0, "-h") || command == "help") {
        printUsage(out_);
        return succeeded;
    }
    if (command == "phrases" || command == "intents") {
        // Both listings refuse any extra word rather than ignore it.
        if (!rest.empty()) {
            return usage(command + " には何も付けられません");
        }
        return command == "phrases" ? phrases() : intents();
    }
    if (command == "profiles") {
        return profiles(rest);
    }
    if (command == "run") {
        return action(rest);
    }
    // Any other first word, an unrecognized option included, is a usage error.
    return usage("知らないコマンドです: " + command);
}

int ShortcutsCommand::phrases() {
    for (const auto& shortcut : TrayvaneShortcuts::appShortcuts()) {
        // One tab-separated line per shortcut: phrase, short title, symbol name and action.
        out_ << shortcut.phrase() << '\t' << shortcut.shortTitle << '\t' << shortcut.systemImageName << '\t'
             << shortcut.intent->action << '\n';
    }
    return succeeded;
}

int ShortcutsCommand::intents() {
    for (const auto* intent : allIntents) {
        // Columns: action, title, the parameter with its type, title and default ("-" when there
        // is none), and the summary ("-" when there is none).
        out_ << intent->action << '\t' << intent->title << '\t';
        if (const auto& parameter = intent->parameter) {
            out_ << parameter->name << ": " << parameter->type << " \"" << parameter->title << "\"";
            if (parameter->defaultValue) {
                out_ << " = " << *parameter->defaultValue;
            }
        } else {
            out_ << '-';
        }
        out_ << '\t' << intent->summary.value_or("-") << '\n';
    }
    return succeeded;
}

std::optional<InstanceReply> ShortcutsCommand::askOrSay(const InstanceRequest& request) {
    // The address is checked before anything is sent, so a problem with it is reported and no
    // request goes out.
    if (addressProblem_) {
        if (const auto problem = addressProblem_()) {
            err_ << "pellacor-shortcuts: " << *problem << '\n';
            return std::nullopt;
        }
    }
    const auto result = ask_(request);
    if (const auto* failure = std::get_if<InstanceClient::Failure>(&result)) {
        // Each failure gets its own line, except that no listener and no timely answer share the
        // "not ready" message, because both end with no answer.
        switch (*failure) {
        case InstanceClient::Failure::broken:
            err_ << "pellacor-shortcuts: Pellacor がつなぎを途中で切りました\n";
            break;
        case InstanceClient::Failure::stranger:
            err_ << "pellacor-shortcuts: " << socketName_
                 << " はほかの利用者のものなので、何も送りませんでした。Pellacor は答えていません\n";
            break;
        case InstanceClient::Failure::busy:
            err_ << "pellacor-shortcuts: Pellacor "
                    "がほかのつなぎでふさがっていて、待つ間ずっと受けてもらえません"
                    "でした\n";
            break;
        case InstanceClient::Failure::noInstance:
        case InstanceClient::Failure::timedOut:
            // Nobody listened within the wait, or the answer did not come in time.
            err_ << IntentProblem::message(IntentProblem::Case::notReady) << '\n';
            break;
        }
        return std::nullopt;
    }
    const auto& reply = std::get<InstanceReply>(result);
    // A problem the program reports is checked before a refusal, so a reply carrying both shows
    // only the problem.
    if (reply.problem) {
        err_ << IntentProblem::message(*reply.problem) << '\n';
        return std::nullopt;
    }
    if (reply.refused) {
        err_ << "pellacor-shortcuts: Pellacor が知らせを読めませんでした\n";
        return std::nullopt;
    }
    return reply;
}

int ShortcutsCommand::profiles(const Words& arguments) {
    InstanceRequest::Profiles query;
    // A first "--id" switches to pairs, read two words at a time: "--id A --id B" is accepted,
    // while "--id A B" stops at B because B is not "--id", and a final "--id" with nothing after
    // it also stops.
    if (arguments.isOption(0, "--id")) {
        query.mode = InstanceRequest::Profiles::Mode::identifiers;
        for (std::size_t i = 0; i < arguments.size(); i += 2) {
            if (!arguments.isOption(i, "--id") || i + 1 >= arguments.size()) {
                return usage("profiles --id では、--id のたびに ID を付けてください");
            }
            const auto id = core::Uuid::parse(arguments[i + 1]);
            if (!id) {
                return usage("プロファイルの ID ではありません: " + arguments[i + 1]);
            }
            query.ids.push_back(*id);
        }
    } else if (arguments.size() > 1) {
        return usage("profiles に付けられる文字は一つです（空白があるときは引用符で囲んでください）");
    } else if (arguments.size() == 1 && arguments.isAnOption(0)) {
        return usage("知らないオプションです: " + arguments[0]);
    } else {
        query.mode = InstanceRequest::Profiles::Mode::matching;
        // No word gives empty text, which the usage text promises lists every profile.
        query.text = arguments.empty() ? std::string() : arguments[0];
    }
    const bool byIDs = query.mode == InstanceRequest::Profiles::Mode::identifiers;
    // Building the request fails when it would be too big, and the message then depends on the
    // mode.
    const auto request = InstanceRequest::profiles(std::move(query));
    if (!request) {
        return usage(byIDs ? tooManyIDs : tooLongText);
    }
    const auto reply = askOrSay(*request);
    if (!reply) {
        return failed;
    }
    // A reply without a profile list prints nothing and still succeeds.
    printProfiles(out_, reply->profiles.value_or(std::vector<core::ProfileEntity>{}));
    return succeeded;
}

int ShortcutsCommand::action(const Words& arguments) {
    if (arguments.empty()) {
        return usage("run にはアクションを付けてください: reveal、collapse、switch-profile、pause、resume");
    }
    const std::string& name = arguments[0];
    const Words rest = arguments.rest();
    // "switch-profile" is handed over before any other check, because its words are parsed
    // differently.
    if (name == "switch-profile") {
        return switchProfile(rest);
    }
    std::optional<ExternalCommand::Case> which;
    bool all = false;
    if (name == "reveal") {
        which = ExternalCommand::Case::reveal;
        // Only "--all" as the single word after "reveal" sets `all`; any other word after it is a
        // usage error.
        if (rest.size() == 1 && rest.isOption(0, "--all")) {
            all = true;
        } else if (!rest.empty()) {
            return usage("run reveal に付けられるのは --all だけです");
        }
    } else if (name == "collapse" || name == "pause" || name == "resume") {
        // The case comes from the request type's own mapping of the action name.
        which = InstanceRequest::action(name);
        if (!rest.empty()) {
            return usage("run " + name + " には何も付けられません");
        }
    } else {
        return usage("知らないアクションです: " + name);
    }
    // Only whether an acceptable reply came back matters here; its content is not printed.
    return askOrSay(InstanceRequest::run(*which, all)) ? succeeded : failed;
}

int ShortcutsCommand::switchProfile(const Words& arguments) {
    // Exactly one word: an identifier, a name, or "--next".
    if (arguments.size() != 1) {
        return usage("run switch-profile には、プロファイルを一つ付けてください: ID、名前、--next のどれか");
    }
    const std::string& wanted = arguments[0];
    const bool next = arguments.isOption(0, "--next");
    // Text that parses as an identifier is sent as it stands, with no lookup; "--next" never
    // parses, so it falls through to the lookup below.
    std::optional<core::Uuid> id = core::Uuid::parse(wanted);
    if (!id) {
        InstanceRequest::Profiles query;
        query.mode = InstanceRequest::Profiles::Mode::matching;
        if (next) {
            // "--next" asks for every profile, so that the one after the active profile can be
            // found among them.
            query.text.clear();
        } else if (arguments.isAnOption(0)) {
            return usage("知らないオプションです: " + wanted);
        } else {
            query.text = wanted;
        }
        const auto request = InstanceRequest::profiles(query);
        if (!request) {
            return usage(tooLongText);
        }
        const auto reply = askOrSay(*request);
        if (!reply) {
            return failed;
        }
        const auto profiles = reply->profiles.value_or(std::vector<core::ProfileEntity>{});
        // No match for a name, or no profiles at all for "--next", is reported as an unknown
        // profile.
        if (profiles.empty()) {
            err_ << IntentProblem::message(IntentProblem::Case::unknownProfile) << '\n';
            return failed;
        }
        if (next) {
            // The one after the active profile, in choice order, round to the first.
            const auto active = std::find_if(profiles.begin(), profiles.end(), [&](const auto& profile) {
                return reply->activeProfile && profile.id == *reply->activeProfile;
            });
            // With profiles A, B and C: active A gives B, and active C wraps to A; with no active
            // profile, or one missing from the list, A is chosen.
            const auto next =
                active == profiles.end() || active + 1 == profiles.end() ? profiles.begin() : active + 1;
            id = next->id;
        } else if (profiles.size() > 1) {
            err_ << "pellacor-shortcuts: 「" << wanted
                 << "」に合うプロファイルがいくつもあります。どれか一つの ID "
                    "を付けてください:\n";
            printProfiles(err_, profiles);
            return usageError;
        } else {
            id = profiles.front().id;
        }
    }
    // The switch request carries the resolved identifier and never sets `all`.
    return askOrSay(InstanceRequest::run(ExternalCommand::Case::switchProfile, false, id)) ? succeeded
                                                                                           : failed;
}

} // namespace pellacor::app
