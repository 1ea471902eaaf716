#include "Trayvane/App/InstanceClaim.h"

#include "Trayvane/Integrations/HandOver.h"
#include "Trayvane/Integrations/InstanceAddress.h"

#include <cstdio>

namespace pellacor::app {

OrStatus<std::shared_ptr<InstanceServer>> claimInstance(const std::vector<std::string>& urls) {
    const auto folder = InstanceAddress::folder();
    if (!folder) {
        std::fprintf(
            stderr, "pellacor: ソケットを置くフォルダがありません（状態ファイルの場所が絶対パスになりません。"
                    "XDG_DATA_HOME も HOME も絶対パスではありません）\n");
        return 1;
    }
    if (const auto problem = InstanceAddress::prepare(*folder)) {
        std::fprintf(stderr, "pellacor: %s\n", problem->c_str());
        return 1;
    }
    const auto socket = InstanceAddress::socketPath(*folder);
    // The program that runs already takes the URLs (see HandOver).
    if (const auto status = HandOver::run(socket, urls, false)) {
        return *status;
    }
    InstanceServer::Options options;
    options.folder = *folder;
    auto claim = InstanceServer::claim(std::move(options));
    if (std::holds_alternative<InstanceServer::Taken>(claim)) {
        // Another process is becoming the program right now.
        if (const auto status = HandOver::run(socket, urls, true)) {
            return *status;
        }
        std::fprintf(
            stderr, "pellacor: ほかの Pellacor が起動の途中ですが、%lld 秒待ってもつなぎを受けませんでした\n",
            static_cast<long long>(HandOver::patience.count()));
        return 1;
    }
    if (const auto* error = std::get_if<std::string>(&claim)) {
        std::fprintf(stderr, "pellacor: %s\n", error->c_str());
        return 1;
    }
    return std::get<std::shared_ptr<InstanceServer>>(std::move(claim));
}

} // namespace pellacor::app
