#include "Trayvane/Integrations/InstanceAddress.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace pellacor::app {

std::optional<std::filesystem::path>
InstanceAddress::folder(const std::optional<std::string>& runtimeDir,
                        const std::optional<std::filesystem::path>& stateFolder) {
    if (runtimeDir && !runtimeDir->empty() && std::filesystem::path(*runtimeDir).is_absolute()) {
        return std::filesystem::path(*runtimeDir) / "pellacor";
    }
    if (stateFolder && stateFolder->is_absolute()) {
        return *stateFolder;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path>
InstanceAddress::folder(const std::optional<std::filesystem::path>& stateFolder) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return folder(runtime ? std::optional<std::string>(runtime) : std::nullopt, stateFolder);
}

std::optional<std::filesystem::path> InstanceAddress::folder() {
    std::optional<std::filesystem::path> state;
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    if (stateHome && std::filesystem::path(stateHome).is_absolute()) {
        state = std::filesystem::path(stateHome) / "pellacor";
    } else if (home && std::filesystem::path(home).is_absolute()) {
        state = std::filesystem::path(home) / ".local/state/pellacor";
    }
    return folder(state);
}

std::optional<std::string> InstanceAddress::prepare(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fmt::format("{} を作れません（{}）", folder.string(), std::strerror(errno));
    }
    // Judged and closed through one descriptor, so what is judged is what is closed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) {
            return folder.string() + " はリンクで、フォルダではありません";
        }
        if (errno == ENOTDIR) {
            return folder.string() + " はフォルダではありません";
        }
        return fmt::format("{} を開けません（{}）", folder.string(), std::strerror(errno));
    }
    struct stat facts {};
    std::optional<std::string> problem;
    if (::fstat(fd, &facts) != 0) {
        problem = fmt::format("{} を調べられません（{}）", folder.string(), std::strerror(errno));
    } else if (facts.st_uid != ::geteuid()) {
        problem = fmt::format("{} はほかの利用者（uid {}）のものです", folder.string(), facts.st_uid);
    } else if ((facts.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
        // A folder left open to others (made by hand, say) is closed again.
        problem =
            fmt::format("{} をほかの利用者に閉じられません（{}）", folder.string(), std::strerror(errno));
    }
    ::close(fd);
    return problem;
}

} // namespace pellacor::app
