#include "Platform/PropertyListFile.h"

#include "MenuBarCore/Storage/StoreFileSystem.h"
#include "MenuBarCore/Support/Log.h"
#include "MenuBarCore/Support/RegularFileReader.h"
#include "Platform/BinaryPropertyListReader.h"
#include "Platform/BinaryPropertyListWriter.h"
#include "Platform/XmlPropertyListReader.h"
#include "Platform/XmlPropertyListWriter.h"

#include <fmt/format.h>

namespace pellacor::platform {

namespace {

constexpr BinaryPropertyListReader::Limits limits{
    PropertyListFile::maximumDepth, PropertyListFile::maximumValues, PropertyListFile::maximumBytes};

// The binary form and, when it cannot be stored exactly, why not.
struct Encoded {
    std::string bytes;
    std::string refusal;
};

Encoded encodeChecked(const PropertyListValue::Dictionary& dictionary) {
    Encoded result{BinaryPropertyListWriter::write(PropertyListValue(dictionary)), {}};
    // Only bytes that read back as the very same dictionary are a faithful
    // encoding; anything else refuses the whole write.
    auto back = PropertyListFile::decodeWithReason(result.bytes);
    if (!back.dictionary) {
        result.refusal = "書いたものが読み戻せません: " + back.refusal;
    } else if (*back.dictionary != dictionary) {
        result.refusal = "書いたものが同じ値に読み戻せません";
    }
    if (!result.refusal.empty()) {
        result.bytes.clear();
    }
    return result;
}

std::string tooLarge(std::size_t bytes) {
    return fmt::format("書くと {} バイトになり、読める上限の {} バイトを超えます", bytes,
                       PropertyListFile::maximumFileBytes);
}

} // namespace

PropertyListFile::DecodeResult PropertyListFile::decodeWithReason(std::string_view bytes) {
    auto read = BinaryPropertyListReader::looksBinary(bytes) ? BinaryPropertyListReader::read(bytes, limits)
                                                             : XmlPropertyListReader::read(bytes, limits);
    DecodeResult result;
    if (!read.value) {
        result.refusal = std::move(read.refusal);
    } else if (const auto* dictionary = read.value->dictionaryValue()) {
        result.dictionary = *dictionary;
    } else {
        result.refusal = "最上位の値が辞書ではありません";
    }
    return result;
}

std::optional<PropertyListValue::Dictionary> PropertyListFile::decode(std::string_view bytes) {
    return decodeWithReason(bytes).dictionary;
}

std::string PropertyListFile::encodeBinary(const PropertyListValue::Dictionary& dictionary) {
    return encodeChecked(dictionary).bytes;
}

std::string PropertyListFile::encodeXml(const PropertyListValue::Dictionary& dictionary) {
    auto result = XmlPropertyListWriter::write(PropertyListValue(dictionary));
    if (!result || decode(*result) != dictionary) {
        return {};
    }
    return std::move(*result);
}

PropertyListFile::ReadResult PropertyListFile::read(const std::filesystem::path& file) {
    return readFile(file, core::RegularFileReader::PassingFailures::logged);
}

PropertyListFile::ReadResult PropertyListFile::readRetrying(const std::filesystem::path& file) {
    return readFile(file, core::RegularFileReader::PassingFailures::quiet);
}

PropertyListFile::ReadResult PropertyListFile::readFile(const std::filesystem::path& file,
                                                        core::RegularFileReader::PassingFailures passing) {
    ReadResult result;
    const auto unreadable = [&result](std::string reason) {
        result.status = ReadResult::Status::unreadable;
        result.reason = std::move(reason);
        return result;
    };
    auto bytes = core::RegularFileReader::read(file, maximumFileBytes, passing);
    if (bytes.status == core::RegularFileReader::Result::Status::missing) {
        result.status = ReadResult::Status::missing;
        return result;
    }
    if (bytes.status != core::RegularFileReader::Result::Status::ok) {
        result.passing = bytes.passing;
        return unreadable(std::move(bytes.reason));
    }
    auto decoded = decodeWithReason(bytes.content);
    if (!decoded.dictionary) {
        return unreadable(std::move(decoded.refusal));
    }
    result.status = ReadResult::Status::ok;
    result.dictionary = std::move(*decoded.dictionary);
    return result;
}

PropertyListFile::Encoding PropertyListFile::encodeForFile(const PropertyListValue::Dictionary& dictionary) {
    auto encoded = encodeChecked(dictionary);
    // Never a file the next read would refuse: one over the size a read takes
    // would cost every value in it.
    if (encoded.refusal.empty() && encoded.bytes.size() > maximumFileBytes) {
        encoded.refusal = tooLarge(encoded.bytes.size());
        encoded.bytes.clear();
    }
    return {std::move(encoded.bytes), std::move(encoded.refusal)};
}

bool PropertyListFile::write(const std::filesystem::path& file,
                             const PropertyListValue::Dictionary& dictionary) {
    const auto encoded = encodeForFile(dictionary);
    if (!encoded.refusal.empty()) {
        core::Log::app().error("{} に書きませんでした（{}）。ファイルは元のままです", file.string(),
                               encoded.refusal);
        return false;
    }
    return !replace(file, encoded.bytes);
}

std::optional<std::string> PropertyListFile::replace(const std::filesystem::path& file,
                                                     std::string_view bytes) {
    if (bytes.size() > maximumFileBytes) {
        return tooLarge(bytes.size());
    }
    // A killed write leaves "<file name>.XXXXXX" behind; the next write clears it.
    auto fileSystem = core::StoreFileSystem::standard();
    const auto failure = fileSystem->replace(file, bytes, file.filename().string() + ".");
    if (!failure) {
        return std::nullopt;
    }
    using Failure = core::StoreFileSystem::ReplaceFailure;
    switch (*failure) {
    case Failure::temporaryFile:
        return "書き込み用のファイルをフォルダに作れません";
    case Failure::write:
        return "ファイルに書き込めません。ディスクがいっぱいかもしれません";
    case Failure::sync:
        return "書いたものをディスクに書き出せません";
    case Failure::rename:
        return "ファイルを新しいものに置き換えられません";
    }
    return "ファイルに書き込めません";
}

} // namespace pellacor::platform
