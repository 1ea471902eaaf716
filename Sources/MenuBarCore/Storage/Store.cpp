#include "MenuBarCore/Storage/Store.h"

#include "MenuBarCore/Storage/DocumentJson.h"
#include "MenuBarCore/Support/JsonCoding.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>
#include <variant>

namespace pellacor::core {

namespace {

// Pass one reads nothing but the top-level "version", so that a document of a
// newer layout is recognised without understanding the rest of it.
//
// Which values count as the integer version: a JSON number written as an
// integer that fits a signed 64-bit integer. 1 is version 1; 1.0, 1e0 and "1"
// are not integers, and neither is a number too large for 64 bits; all of these
// read as "no version". When a member name repeats (here or anywhere else in the
// document), the parser keeps the last occurrence.
std::optional<std::int64_t> versionOf(const Json& document) {
    if (!document.is_object()) {
        return std::nullopt;
    }
    auto version = document.find("version");
    if (version == document.end()) {
        return std::nullopt;
    }
    return detail::documentVersion(*version);
}

// Pretty-printed with two spaces, members in sorted order (the parser's objects
// keep their keys sorted by bytes, which for UTF-8 is code-point order), no
// time stamps: the same document always gives the same bytes.
std::variant<std::string, Store::Error> encode(const StoredState& state) {
    try {
        return encodeJson(state).dump(2);
    } catch (const Json::exception&) {
        // Text that is not valid UTF-8 cannot be written as JSON.
        return Store::Error::encoding;
    }
}

Store::Error replaceError(StoreFileSystem::ReplaceFailure failure) {
    switch (failure) {
    case StoreFileSystem::ReplaceFailure::temporaryFile:
        return Store::Error::temporaryFile;
    case StoreFileSystem::ReplaceFailure::write:
        return Store::Error::write;
    case StoreFileSystem::ReplaceFailure::sync:
        return Store::Error::sync;
    case StoreFileSystem::ReplaceFailure::rename:
        return Store::Error::rename;
    }
    return Store::Error::write;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// A killed save leaves ".state.json.XXXXXX" behind; the next save clears it.
std::string temporaryPrefix(const std::filesystem::path& file) {
    return fmt::format(".{}.", file.filename().string());
}

// The name a save's document changes places from: its temporary's name and
// the file's inode number, ".state.json.XXXXXX.exchange-1234". After the
// exchange the name leads to another file, the version that was in place.
constexpr std::string_view exchangeMark = ".exchange-";

std::filesystem::path exchangeName(const std::filesystem::path& temporary, std::uint64_t inode) {
    return temporary.parent_path() /
           fmt::format("{}{}{}", temporary.filename().string(), exchangeMark, inode);
}

// The inode number an exchange name records, when `name` is one made with `prefix`.
std::optional<std::uint64_t> exchangedInode(std::string_view name, std::string_view prefix) {
    constexpr std::size_t randomPart = 6;
    if (!name.starts_with(prefix) || name.size() <= prefix.size() + randomPart) {
        return std::nullopt;
    }
    const std::string_view random = name.substr(prefix.size(), randomPart);
    const std::string_view rest = name.substr(prefix.size() + randomPart);
    const bool alphanumeric = std::all_of(random.begin(), random.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (!alphanumeric || !rest.starts_with(exchangeMark)) {
        return std::nullopt;
    }
    const std::string_view digits = rest.substr(exchangeMark.size());
    constexpr std::size_t mostDigits = 20; // 2^64 - 1
    if (digits.empty() || digits.size() > mostDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t inode = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), inode);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return inode;
}

std::tm localTime(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

// A kept version's place in the order of keeping: the moment in its name
// ("20250601-093005", which sorts as time does), then its number in that
// second (1 for the name without one).
using KeptName = std::pair<std::string, int>;

constexpr std::string_view keptMark = ".changed-elsewhere-";

std::optional<KeptName> parseKeptName(std::string_view name, std::string_view document) {
    if (!name.starts_with(document) || !name.substr(document.size()).starts_with(keptMark)) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(document.size() + keptMark.size());
    constexpr std::size_t momentLength = 15; // "YYYYMMDD-HHMMSS"
    const auto isDigits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (rest.size() < momentLength || !isDigits(rest.substr(0, 8)) || rest[8] != '-' ||
        !isDigits(rest.substr(9, 6))) {
        return std::nullopt;
    }
    KeptName parsed{std::string(rest.substr(0, momentLength)), 1};
    const std::string_view number = rest.substr(momentLength);
    if (number.empty()) {
        return parsed;
    }
    constexpr std::size_t mostDigits = 9;
    if (number[0] != '-' || !isDigits(number.substr(1)) || number.size() - 1 > mostDigits) {
        return std::nullopt;
    }
    parsed.second = std::stoi(std::string(number.substr(1)));
    return parsed;
}

// The names a version kept now may take, in order: after every version kept
// in the same second, so that the newest always sorts last.
std::vector<std::filesystem::path> keptNameChoices(StoreFileSystem& fileSystem, const std::string& base,
                                                   const std::filesystem::path& target) {
    const auto folder = folderOf(target);
    const std::string document = target.filename().string();
    const std::string moment = base.substr(document.size() + keptMark.size());
    int last = 0;
    for (const auto& name : fileSystem.regularFiles(folder)) {
        if (const auto parsed = parseKeptName(name, document); parsed && parsed->first == moment) {
            last = std::max(last, parsed->second);
        }
    }
    constexpr int tries = 16;
    std::vector<std::filesystem::path> names;
    for (int number = last + 1; number <= last + tries; ++number) {
        names.push_back(folder / (number == 1 ? base : fmt::format("{}-{}", base, number)));
    }
    return names;
}

// Moves `from` to the first free name a kept version may take.
std::optional<std::filesystem::path> moveToKeptName(StoreFileSystem& fileSystem,
                                                    const std::filesystem::path& from,
                                                    const std::string& base,
                                                    const std::filesystem::path& target) {
    for (const auto& name : keptNameChoices(fileSystem, base, target)) {
        switch (fileSystem.moveToFreeName(from, name)) {
        case StoreFileSystem::Placing::done:
            return name;
        case StoreFileSystem::Placing::taken:
            continue;
        case StoreFileSystem::Placing::failed:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Gives `target` a second name a kept version may take.
std::optional<std::filesystem::path> linkToKeptName(StoreFileSystem& fileSystem, const std::string& base,
                                                    const std::filesystem::path& target) {
    for (const auto& name : keptNameChoices(fileSystem, base, target)) {
        if (fileSystem.link(target, name)) {
            return name;
        }
        if (!fileSystem.fileExists(name)) {
            return std::nullopt; // not for want of a free name
        }
    }
    return std::nullopt;
}

// Writes `bytes` under a name a kept version may take.
std::optional<std::filesystem::path> copyToKeptName(StoreFileSystem& fileSystem, const std::string& bytes,
                                                    const std::string& base,
                                                    const std::filesystem::path& target) {
    for (const auto& name : keptNameChoices(fileSystem, base, target)) {
        if (fileSystem.writeNew(name, bytes)) {
            return name;
        }
        if (!fileSystem.fileExists(name)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

std::string Store::errorName(Error error) {
    switch (error) {
    case Error::read:
        return "ReadError";
    case Error::encoding:
        return "EncodingError";
    case Error::folderCreation:
        return "FolderCreationError";
    case Error::temporaryFile:
        return "TemporaryFileError";
    case Error::write:
        return "WriteError";
    case Error::sync:
        return "SyncError";
    case Error::rename:
        return "RenameError";
    case Error::keep:
        return "KeepError";
    case Error::room:
        return "NoRoomError";
    }
    return "UnknownError";
}

Store::Store(std::filesystem::path fileURL, std::shared_ptr<StoreFileSystem> fileSystem)
    : fileURL_(std::move(fileURL)), fileSystem_(std::move(fileSystem)) {}

std::filesystem::path Store::defaultFileURL() {
    std::optional<std::string> xdg;
    if (std::getenv("XDG_DATA_HOME") != nullptr) {
        xdg = environmentValue("XDG_DATA_HOME");
    }
    std::optional<std::string> home;
    if (std::getenv("HOME") != nullptr) {
        home = environmentValue("HOME");
    } else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        home = std::string(user->pw_dir);
    }
    return defaultFileURL(xdg, home);
}

std::filesystem::path Store::defaultFileURL(const std::optional<std::string>& xdgDataHome,
                                            const std::optional<std::string>& home) {
    std::filesystem::path dataHome;
    // The base-directory rules ignore a relative (or empty) XDG_DATA_HOME.
    if (xdgDataHome && std::filesystem::path(*xdgDataHome).is_absolute()) {
        dataHome = *xdgDataHome;
    } else {
        dataHome = std::filesystem::path(home.value_or("")) / ".local" / "share";
    }
    return dataHome / "Trayvane" / "state.json";
}

Store::LoadResult Store::load() const {
    return read().result;
}

Store::Reading Store::read() const {
    if (!fileSystem_->fileExists(fileURL_)) {
        return {LoadResult::missing(), {}};
    }
    // The stamp before the bytes: a version that replaces this one while it
    // is read then passes for changed, and is compared by its content.
    Seen seen{fileSystem_->stamp(fileURL_), std::nullopt};
    auto contents = fileSystem_->readFile(fileURL_);
    seen.bytes = std::move(contents.bytes);
    if (!seen.bytes) {
        if (contents.passing) {
            return {LoadResult::unavailable(std::move(contents.reason)), std::move(seen)};
        }
        return {LoadResult::unreadable("読めない（" + errorName(Error::read) + "）"), std::move(seen)};
    }
    LoadResult result = decode(*seen.bytes);
    return {std::move(result), std::move(seen)};
}

Store::LoadResult Store::decode(std::string_view bytes) {
    auto document = parseDocumentJson(bytes);
    auto version = document ? versionOf(*document) : std::nullopt;
    if (!version) {
        return LoadResult::unreadable("version が無い・JSON ではない");
    }
    if (*version >= 2) {
        return LoadResult::newerVersion(*version);
    }
    if (*version <= 0) {
        return LoadResult::unreadable("version " + std::to_string(*version) + " から移せない");
    }
    // Pass two: the whole document. Any fault in it makes the file unreadable;
    // there is no partial load.
    auto state = decodeJson<StoredState>(*document);
    if (!state) {
        // The reason names the kind of error, as for the other failures; the
        // details (which member, why) stay out of the text shown to the user.
        return LoadResult::unreadable("形が合わない（DecodeError）");
    }
    return LoadResult::loaded(std::move(state).value());
}

bool Store::isPassingError(int error) {
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOSPC:
    case EDQUOT:
    case EINTR:
    case EAGAIN:
    case EIO:
        return true;
    default:
        return false;
    }
}

Store::SaveResult Store::save(const StoredState& state) const {
    if (const auto failure = replaceDocument(state, nullptr, {})) {
        return SaveResult::failed(errorName(failure->error), isPassingError(failure->code));
    }
    return SaveResult::saved();
}

Store::Saving Store::save(const StoredState& state, const Seen& seen,
                          std::chrono::system_clock::time_point now) const {
    Saving saving{SaveResult::saved(), std::nullopt, {}, {}, seen};
    if (const auto failure = replaceDocument(state, &saving, now)) {
        saving.result = SaveResult::failed(errorName(failure->error), isPassingError(failure->code));
    }
    return saving;
}

std::optional<Store::Failure> Store::replaceDocument(const StoredState& state, Saving* guarded,
                                                     std::chrono::system_clock::time_point now) const {
    auto encoded = encode(state);
    if (const auto* error = std::get_if<Error>(&encoded)) {
        return Failure{*error};
    }
    auto& bytes = std::get<std::string>(encoded);

    auto folder = fileURL_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // Each step that can fail starts from no error number, so that the one
    // read after it is the step's own (a double of the file system that
    // fails a step by itself leaves none).
    errno = 0;
    if (!fileSystem_->createDirectories(folder)) {
        return Failure{Error::folderCreation, errno};
    }
    if (guarded != nullptr) {
        return replaceGuarded(bytes, *guarded, now);
    }
    errno = 0;
    if (const auto failure = fileSystem_->replace(fileURL_, bytes, temporaryPrefix(fileURL_))) {
        return Failure{replaceError(*failure), errno};
    }
    return std::nullopt;
}

std::optional<Store::Failure> Store::replaceGuarded(const std::string& bytes, Saving& saving,
                                                    std::chrono::system_clock::time_point now) const {
    // The replace refuses the same targets.
    errno = 0;
    const auto target = fileSystem_->saveTarget(fileURL_);
    if (!target) {
        return Failure{Error::temporaryFile, errno};
    }
    const Keeping keeping{*target,
                          fmt::format("{}.{}", target->filename().string(), keptSuffix(localTime(now)))};
    keepInterruptedExchanges(keeping, saving);
    // A version of its own there now would be kept: when there is no room
    // for it, the save stops before it writes anything.
    if (const Look before = look(*target, saving.seen); before.foreign && !roomToKeep(folderOf(*target), 0)) {
        return Failure{Error::room};
    }
    errno = 0;
    auto prepared = fileSystem_->prepare(*target, bytes, temporaryPrefix(fileURL_));
    if (const auto* failure = std::get_if<StoreFileSystem::ReplaceFailure>(&prepared)) {
        return Failure{replaceError(*failure), errno};
    }
    const auto& written = std::get<StoreFileSystem::Prepared>(prepared);
    // From here on, what is at the temporary may be the version the exchange
    // took out of place: its name says so, and which file it was before.
    const StoreFileSystem::Prepared made{exchangeName(written.temporary, written.written.inode),
                                         written.written};
    errno = 0;
    if (!fileSystem_->rename(written.temporary, made.temporary)) {
        const int code = errno;
        fileSystem_->remove(written.temporary);
        return Failure{Error::rename, code};
    }
    // Another program may make the document or take it away between two
    // steps; each round starts from what is there then.
    constexpr int mostRounds = 8;
    for (int round = 0; round < mostRounds; ++round) {
        errno = 0;
        switch (fileSystem_->exchange(made.temporary, *target)) {
        case StoreFileSystem::Exchange::done:
            return settleExchanged(keeping, made, bytes, saving);
        case StoreFileSystem::Exchange::unsupported:
            return replaceWithoutExchange(keeping, made, bytes, saving);
        case StoreFileSystem::Exchange::failed: {
            const int code = errno;
            fileSystem_->remove(made.temporary);
            return Failure{Error::rename, code};
        }
        case StoreFileSystem::Exchange::missing:
            break;
        }
        // No document: the new one goes in its place unless one was made meanwhile.
        errno = 0;
        switch (fileSystem_->moveToFreeName(made.temporary, *target)) {
        case StoreFileSystem::Placing::done:
            fileSystem_->syncFolder(folderOf(*target));
            saving.seen = Seen{made.written, bytes};
            return std::nullopt;
        case StoreFileSystem::Placing::taken:
            continue;
        case StoreFileSystem::Placing::failed: {
            const int code = errno;
            fileSystem_->remove(made.temporary);
            return Failure{Error::rename, code};
        }
        }
    }
    // Another program kept making and taking away the document: no passing fault.
    fileSystem_->remove(made.temporary);
    return Failure{Error::rename};
}

std::optional<Store::Failure> Store::settleExchanged(const Keeping& keeping,
                                                     const StoreFileSystem::Prepared& made,
                                                     const std::string& bytes, Saving& saving) const {
    const auto folder = folderOf(keeping.target);
    const Look out = look(made.temporary, saving.seen);
    if (!out.foreign) {
        fileSystem_->remove(made.temporary);
        fileSystem_->syncFolder(folder);
        saving.seen = Seen{made.written, bytes};
        return std::nullopt;
    }
    // Moved, not copied: keeping it takes no more of the disk than it holds
    // now, but it holds that for good.
    Error refusal = Error::room;
    if (roomToKeep(folder, 0)) {
        refusal = Error::keep;
        if (const auto name = moveToKeptName(*fileSystem_, made.temporary, keeping.base, keeping.target)) {
            fileSystem_->syncFolder(folder);
            saving.kept = name;
            saving.seen = Seen{made.written, bytes};
            removeOldestKept(keeping, *name, saving);
            return std::nullopt;
        }
    }
    // Not to be kept: it goes back in place, and what comes out is this
    // save's file.
    const bool putBack =
        fileSystem_->exchange(made.temporary, keeping.target) == StoreFileSystem::Exchange::done;
    if (putBack && fileSystem_->stamp(made.temporary) == made.written) {
        fileSystem_->remove(made.temporary);
        fileSystem_->syncFolder(folder);
        return Failure{refusal};
    }
    // Yet another version came out (it came in meanwhile), or the version
    // could not go back and this save's document stays in place: the save
    // is then made after all. Either way another version is out of place:
    // kept after all, or else left under the exchange name, which no
    // clean-up removes, and said where.
    if (!putBack) {
        saving.seen = Seen{made.written, bytes};
    }
    if (const auto name = moveToKeptName(*fileSystem_, made.temporary, keeping.base, keeping.target)) {
        saving.kept = name;
        removeOldestKept(keeping, *name, saving);
    } else {
        saving.kept = made.temporary;
    }
    fileSystem_->syncFolder(folder);
    return putBack ? std::optional<Failure>(Failure{refusal}) : std::nullopt;
}

std::optional<Store::Failure> Store::replaceWithoutExchange(const Keeping& keeping,
                                                            const StoreFileSystem::Prepared& made,
                                                            const std::string& bytes, Saving& saving) const {
    const auto folder = folderOf(keeping.target);
    auto abandon = [&](Error error, int code = 0) {
        fileSystem_->remove(made.temporary);
        return Failure{error, code};
    };
    // As late as it can be looked at: what arrives after this look is replaced unseen.
    Look found = look(keeping.target, saving.seen);
    if (found.foreign) {
        if (!roomToKeep(folder, 0)) {
            return abandon(Error::room);
        }
        // The file itself under a second name, or else a copy of what was
        // read, which takes room of its own.
        std::optional<std::filesystem::path> name =
            linkToKeptName(*fileSystem_, keeping.base, keeping.target);
        if (!name && found.bytes) {
            if (!roomToKeep(folder, found.bytes->size())) {
                return abandon(Error::room);
            }
            name = copyToKeptName(*fileSystem_, *found.bytes, keeping.base, keeping.target);
        }
        if (!name) {
            return abandon(Error::keep);
        }
        saving.kept = name;
        saving.seen = Seen{found.stamp, std::move(found.bytes)};
        removeOldestKept(keeping, *name, saving);
    }
    errno = 0;
    if (!fileSystem_->rename(made.temporary, keeping.target)) {
        return abandon(Error::rename, errno);
    }
    fileSystem_->syncFolder(folder);
    saving.seen = Seen{made.written, bytes};
    return std::nullopt;
}

void Store::keepInterruptedExchanges(const Keeping& keeping, Saving& saving) const {
    const auto folder = folderOf(keeping.target);
    const std::string prefix = temporaryPrefix(fileURL_);
    std::optional<std::filesystem::path> newest;
    for (const auto& name : fileSystem_->regularFiles(folder)) {
        const auto inode = exchangedInode(name, prefix);
        if (!inode) {
            continue;
        }
        const auto path = folder / name;
        const auto found = fileSystem_->stamp(path);
        if (!found) {
            continue;
        }
        if (found->inode == *inode) {
            // Its save was cut short before the exchange: its own document,
            // never in place.
            fileSystem_->remove(path);
            continue;
        }
        // Whatever it holds came out of the document's place; one that cannot
        // be moved now stays where it is for a later save.
        if (auto kept = moveToKeptName(*fileSystem_, path, keeping.base, keeping.target)) {
            saving.recovered.push_back(Recovered{path, *kept});
            newest = std::move(kept);
        }
    }
    if (newest) {
        fileSystem_->syncFolder(folder);
        removeOldestKept(keeping, *newest, saving);
    }
}

Store::Look Store::look(const std::filesystem::path& file, const Seen& seen) const {
    Look found{fileSystem_->stamp(file), std::nullopt, false};
    if (!found.stamp || found.stamp == seen.stamp) {
        return found;
    }
    // Another stamp: a version of its own, unless it holds what the program
    // knows (rewritten unchanged, touched). One that holds nothing may be
    // being written in place, and one too large to read, or that cannot be
    // read just now, is one of its own too: kept rather than lost.
    found.bytes = fileSystem_->readFile(file).bytes;
    found.foreign = !(found.bytes && !found.bytes->empty() && found.bytes == seen.bytes);
    return found;
}

bool Store::roomToKeep(const std::filesystem::path& folder, std::uint64_t adding) const {
    const auto free = fileSystem_->freeBytes(folder);
    return !free || (*free >= adding && *free - adding >= keptReserveBytes);
}

void Store::removeOldestKept(const Keeping& keeping, const std::filesystem::path& newest,
                             Saving& saving) const {
    const auto folder = folderOf(keeping.target);
    const std::string document = keeping.target.filename().string();
    std::vector<std::pair<KeptName, std::string>> kept;
    for (auto& name : fileSystem_->regularFiles(folder)) {
        if (auto parsed = parseKeptName(name, document)) {
            kept.emplace_back(*parsed, std::move(name));
        }
    }
    if (kept.size() <= mostKept) {
        return;
    }
    std::sort(kept.begin(), kept.end());
    std::size_t surplus = kept.size() - mostKept;
    for (const auto& [order, name] : kept) {
        if (surplus == 0) {
            break;
        }
        const auto path = folder / name;
        if (path == newest) {
            continue;
        }
        fileSystem_->remove(path);
        saving.removed.push_back(path);
        --surplus;
    }
}

std::string Store::keptSuffix(const std::tm& local) {
    return fmt::format("changed-elsewhere-{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

std::ostream& operator<<(std::ostream& out, const Store::LoadResult& result) {
    switch (result.kind()) {
    case Store::LoadResult::Kind::loaded:
        return out << "loaded";
    case Store::LoadResult::Kind::unreadable:
        return out << "unreadable(" << result.reason() << ")";
    case Store::LoadResult::Kind::newerVersion:
        return out << "newerVersion(" << result.version() << ")";
    case Store::LoadResult::Kind::missing:
        return out << "missing";
    case Store::LoadResult::Kind::unavailable:
        return out << "unavailable(" << result.reason() << ")";
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Store::SaveResult& result) {
    if (result.kind() == Store::SaveResult::Kind::saved) {
        return out << "saved";
    }
    return out << "failed(" << result.reason() << (result.isPassing() ? ", passing" : "") << ")";
}

} // namespace pellacor::core
