/*
 * Works out what the update check tells the user and builds the texts for it. url and
 * downloadPageURL produce the addresses, and looksLikeUpdateResponse and parse inspect the answer
 * body. decide turns a fetch outcome and the running version into a Status, which title and
 * message turn into localized text. decide reads the running version first, so an unreadable own
 * version is reported whatever the fetch returned.
 */
#include "MenuBarCore/Support/UpdateCheck.h"

#include "MenuBarCore/Support/AppVersion.h"
#include "MenuBarCore/Support/JsonCoding.h"
#include "MenuBarCore/Support/Localized.h"
#include "MenuBarCore/Support/ProductInfo.h"

#include <algorithm>
#include <cctype>

// The build names the update host and the maker's web site.
#ifndef PELLACOR_UPDATE_HOST
#define PELLACOR_UPDATE_HOST "updates.pellacor.app"
#endif
#ifndef PELLACOR_WEBSITE_HOST
#define PELLACOR_WEBSITE_HOST "pellacor.app"
#endif

namespace pellacor::core {

// Set from the build definition when one is given, otherwise from the default above.
const std::string UpdateCheck::host = PELLACOR_UPDATE_HOST;

namespace {

// A host name that can stand between "https://" and the path as it is: letters,
// digits, hyphens and dots, no empty label.
bool isHostName(std::string_view text) {
    // Rejects an empty name and leading, trailing or doubled dots, so every label has at least one
    // character: "a..b" and ".a" fail, "a-b.c" passes. The character test then rejects colons,
    // slashes and at signs, so the URL never carries a port, user part or extra path from here.
    if (text.empty() || text.front() == '.' || text.back() == '.' ||
        text.find("..") != std::string_view::npos) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.';
    });
}

// The body as JSON, when it is an object or an array; a bare scalar is not an
// answer document, even though it is valid JSON.
std::optional<Json> documentOf(std::string_view body) {
    auto json = parseJson(body);
    // A parse failure and a valid scalar such as 3 or "x" both give nullopt.
    if (!json || !(json->is_object() || json->is_array())) {
        return std::nullopt;
    }
    return std::move(json).value();
}

std::string unknownMessage(std::string_view first) {
    // The first paragraph names the cause; the second, shared by both unknown cases, says the
    // product's behaviour has not changed.
    return localized(first) + "\n\n" +
           localized(
               "確かめられなかっただけで、%@ "
               "の動きは何も変わっていません（この確認は、新しいバージョンが出ているかを見にいくだけです）。",
               {ProductInfo::name});
}

} // namespace

std::optional<std::string> UpdateCheck::url(std::string_view forHost) {
    // A host that fails isHostName yields no URL at all; path is appended as it stands.
    if (!isHostName(forHost)) {
        return std::nullopt;
    }
    return "https://" + std::string(forHost) + std::string(path);
}

std::string UpdateCheck::downloadPageURL(const std::optional<std::string>& language) {
    const std::string site = "https://" PELLACOR_WEBSITE_HOST;
    // Only exactly "ja" picks the Japanese page; any other value, including "ja-JP", or no
    // language at all gets the English one.
    if (language && *language == "ja") {
        return site + "/pellacor/mac";
    }
    return site + "/en/pellacor/mac";
}

UpdateCheck::Status UpdateCheck::decide(const FetchOutcome& outcome,
                                        const std::optional<std::string>& current) {
    const auto own = AppVersion::sanitized(current);
    // Without a readable own version nothing can be compared, so this case is returned before the
    // fetch outcome is looked at.
    if (!own) {
        return Status::ownVersionUnreadable();
    }
    switch (outcome.kind) {
    case FetchOutcome::Kind::unreachable:
        // The flag passed to unknown says whether the server was reached; message uses it to
        // choose between asking the user to check the connection and asking them to try again
        // later.
        return Status::unknown(false);
    case FetchOutcome::Kind::noAnswer:
        return Status::unknown(true);
    case FetchOutcome::Kind::version:
        break;
    }
    const auto latest = AppVersion::sanitized(outcome.text);
    // A version string that sanitized rejects is treated like no answer: the server was reached,
    // but what it said is unusable.
    if (!latest) {
        return Status::unknown(true);
    }
    // An equal version, or a latest one older than the running one, counts as up to date.
    if (AppVersion::isNewer(*latest, *own)) {
        return Status::updateAvailable(*latest, *own);
    }
    return Status::upToDate(*own);
}

std::string UpdateCheck::title(const Status& status) {
    switch (status.kind) {
    case Status::Kind::upToDate:
        return localized("最新版をお使いです");
    case Status::Kind::updateAvailable:
        return localized("新しいバージョンがあります");
    // Both failure kinds share one title; message tells them apart.
    case Status::Kind::unknown:
    case Status::Kind::ownVersionUnreadable:
        break;
    }
    return localized("確認できませんでした");
}

std::string UpdateCheck::message(const Status& status) {
    switch (status.kind) {
    case Status::Kind::upToDate:
        return localized("お使いの %@ はバージョン %@ "
                         "です。これより新しいバージョンは出ていません。何もする必要はありません。",
                         {ProductInfo::name, status.current});
    case Status::Kind::updateAvailable:
        return localized(
            "新しいバージョン %@ が出ています（お使いのものは %@ です）。\n\n"
            "「ダウンロードのページを開く」を押すと、ブラウザでダウンロードのページが開きます。"
            "新しい %@ "
            "をダウンロードして、いまのものと同じ「アプリケーション」フォルダに置き換えてください。\n\n"
            "振り分け・プロファイル・設定は、そのまま残ります。",
            {status.latest, status.current, ProductInfo::name});
    case Status::Kind::unknown:
        return status.reachable
                   ? unknownMessage(
                         "配布元から答えを受け取れませんでした。しばらくしてから、もう一度お試しください。")
                   : unknownMessage("インターネットに接続できているかご確認のうえ、もう一度お試しください。");
    case Status::Kind::ownVersionUnreadable:
        break;
    }
    return localized(
        "この %@ のバージョンを読み取れませんでした。アプリのファイルが壊れているかもしれません。\n\n"
        "「ダウンロードのページを開く」を押して、新しくダウンロードしたものに置き換えてください。"
        "振り分け・プロファイル・設定は、そのまま残ります。",
        {ProductInfo::name});
}

bool UpdateCheck::isUnreachable(const NetworkError& error) {
    // Only URL-loading errors with one of the connectivity codes below count as unreachable; every
    // other domain or code returns false.
    if (error.domain != NetworkError::Domain::urlLoading) {
        return false;
    }
    using Code = NetworkError::Code;
    switch (error.code) {
    case Code::notConnectedToInternet:
    case Code::cannotFindHost:
    case Code::cannotConnectToHost:
    case Code::timedOut:
    case Code::dnsLookupFailed:
    case Code::internationalRoamingOff:
    case Code::dataNotAllowed:
    case Code::callIsActive:
        return true;
    default:
        return false;
    }
}

bool UpdateCheck::looksLikeUpdateResponse(const std::optional<std::string>& contentType,
                                          std::string_view body) {
    // The header is trimmed of spaces and tabs and lowercased before the prefix test. For example,
    // " Application/JSON; charset=utf-8" becomes "application/json; charset=utf-8" and passes,
    // while an absent or blank header becomes empty and fails.
    std::string type = contentType.value_or("");
    const auto first = type.find_first_not_of(" \t");
    const auto last = type.find_last_not_of(" \t");
    type = first == std::string::npos ? std::string() : type.substr(first, last - first + 1);
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (type.rfind("application/json", 0) != 0) {
        return false;
    }
    // Empty bodies and bodies over maxBodyBytes are rejected before any parsing.
    if (body.empty() || body.size() > maxBodyBytes) {
        return false;
    }
    const auto document = documentOf(body);
    if (!document || !document->is_object()) {
        return false;
    }
    // Only the key's presence is checked here; parse checks its type and format.
    return document->contains("version");
}

std::optional<std::string> UpdateCheck::parse(std::string_view body) {
    const auto document = documentOf(body);
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    const auto version = document->find("version");
    if (version == document->end() || !version->is_string()) {
        return std::nullopt;
    }
    // A string value that sanitized rejects also yields nullopt.
    return AppVersion::sanitized(version->get_ref<const std::string&>());
}

} // namespace pellacor::core
