#include "Trayvane/App/InstanceClaim.h"

#include "MenuBarCore/Storage/Store.h"
#include "MenuBarCore/Support/Log.h"
#include "Trayvane/Integrations/HandOver.h"
#include "Trayvane/Integrations/InstanceAddress.h"

#include <cstdio>
#include <variant>

namespace pellacor::app {

namespace {

// What became of an attempt to be the program at one folder: its server, the
// status this process ends with (another process was becoming the program
// there), or why the folder cannot hold it.
using Attempt = std::variant<std::shared_ptr<InstanceServer>, int, std::string>;

Attempt becomeProgramAt(const std::filesystem::path& folder, const std::vector<std::string>& urls) {
    InstanceServer::Options options;
    options.folder = folder;
    auto claim = InstanceServer::claim(std::move(options));
    if (std::holds_alternative<InstanceServer::Taken>(claim)) {
        // Another process is becoming the program right now.
        if (const auto status = HandOver::run(InstanceAddress::socketPath(folder), urls, true)) {
            return *status;
        }
        std::fprintf(
            stderr, "pellacor: ほかの Pellacor が起動の途中ですが、%lld 秒待ってもつなぎを受けませんでした\n",
            static_cast<long long>(HandOver::patience.count()));
        return 1;
    }
    if (auto* error = std::get_if<std::string>(&claim)) {
        return std::move(*error);
    }
    return std::get<std::shared_ptr<InstanceServer>>(std::move(claim));
}

// The program, reached through `server`, holding the document's folder when
// it can (another process that reaches no socket then learns it runs).
ClaimedInstance program(std::shared_ptr<InstanceServer> server, const std::filesystem::path& document) {
    return {std::move(server), std::make_shared<DocumentHold>(DocumentHold::take(document.parent_path()))};
}

} // namespace

OrStatus<ClaimedInstance> claimInstance(const std::vector<std::string>& urls) {
    return claimInstance(urls, core::Store::defaultFileURL(), InstanceAddress::runtimeDirectory());
}

OrStatus<ClaimedInstance> claimInstance(const std::vector<std::string>& urls,
                                        const std::filesystem::path& document,
                                        const std::optional<std::string>& runtime) {
    const auto beside = InstanceAddress::folder(document);
    if (!beside) {
        std::fprintf(
            stderr, "pellacor: ソケットを置くフォルダがありません（状態ファイルの場所が絶対パスになりません。"
                    "XDG_DATA_HOME も HOME も絶対パスではありません）\n");
        return 1;
    }
    const auto elsewhere = InstanceAddress::runtimeFolder(document, runtime);
    auto besideProblem = InstanceAddress::prepare(*beside);

    // The program that runs on the document already takes the URLs (see
    // HandOver), at whichever of its two places it listens: one started while
    // the folder beside the document could not hold it listens in the other
    // still, and a second program would overwrite its saves.
    const auto handOverAt = [&urls](const std::filesystem::path& folder) {
        return HandOver::run(InstanceAddress::socketPath(folder), urls, false);
    };
    if (!besideProblem || !InstanceAddress::judge(*beside)) {
        if (const auto status = handOverAt(*beside)) {
            return *status;
        }
    }
    if (elsewhere && !InstanceAddress::judge(*elsewhere)) {
        if (const auto status = handOverAt(*elsewhere)) {
            return *status;
        }
    }

    if (!besideProblem) {
        auto attempt = becomeProgramAt(*beside, urls);
        if (const auto* status = std::get_if<int>(&attempt)) {
            return *status;
        }
        if (auto* server = std::get_if<std::shared_ptr<InstanceServer>>(&attempt)) {
            return program(std::move(*server), document);
        }
        besideProblem = std::get<std::string>(std::move(attempt));
    }

    // The folder beside the document cannot hold the program's address: the
    // one under the runtime folder, named after the document, does.
    std::string elsewhereProblem;
    if (!elsewhere) {
        elsewhereProblem = "XDG_RUNTIME_DIR が絶対パスで与えられていないので、代わりの場所もありません";
    } else if (auto problem = InstanceAddress::prepare(elsewhere->parent_path())) {
        elsewhereProblem = std::move(*problem);
    } else if (auto problem = InstanceAddress::prepare(*elsewhere)) {
        elsewhereProblem = std::move(*problem);
    } else {
        auto attempt = becomeProgramAt(*elsewhere, urls);
        if (const auto* status = std::get_if<int>(&attempt)) {
            return *status;
        }
        if (auto* server = std::get_if<std::shared_ptr<InstanceServer>>(&attempt)) {
            core::Log::app().notice("状態ファイルの横に受け口を置けないので（{}）、{} で待ち受けます",
                                    *besideProblem, elsewhere->string());
            return program(std::move(*server), document);
        }
        elsewhereProblem = std::get<std::string>(std::move(attempt));
    }

    // Nowhere: the program runs all the same, as the document can be read,
    // unless one runs on the document already, unreachable as well.
    const std::string why = *besideProblem + "。" + elsewhereProblem;
    auto hold = DocumentHold::take(document.parent_path());
    if (hold.state() == DocumentHold::State::elsewhere) {
        std::fprintf(
            stderr,
            "pellacor: この状態ファイルでほかの Pellacor が動いていますが、ほかのプロセスから届く場所が"
            "ないので、何も渡せませんでした（%s）\n",
            why.c_str());
        return 1;
    }
    core::Log::app().error("ほかのプロセスから届く場所を用意できないので、この Pellacor には URL "
                           "もショートカットも届きません（{}）",
                           why);
    return ClaimedInstance{nullptr, std::make_shared<DocumentHold>(std::move(hold))};
}

} // namespace pellacor::app
