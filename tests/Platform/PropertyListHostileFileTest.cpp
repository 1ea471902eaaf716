#include "Platform/PropertyListFile.h"
#include "Support/BinaryPlistBuilder.h"
#include "Support/OddFiles.h"
#include "Support/TempDir.h"

#include <bit>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor::platform;
using pellacor::testing::BinaryPlistBuilder;
using pellacor::testing::TempDir;
using Dictionary = PropertyListValue::Dictionary;
using Status = PropertyListFile::ReadResult::Status;

namespace {

// {"k": <value>} with the value made by `make`.
template <typename Make> std::string underOneKey(Make make) {
    BinaryPlistBuilder plist;
    const auto key = plist.ascii("k");
    const auto value = make(plist);
    return plist.bytes(plist.dictionary({{key, value}}));
}

std::string dictionaryWithKey(bool utf16, std::string_view key) {
    BinaryPlistBuilder plist;
    const auto name = utf16 ? plist.utf16(std::u16string(key.begin(), key.end())) : plist.ascii(key);
    return plist.bytes(plist.dictionary({{name, plist.real(1)}}));
}

// Arrays `depth` deep, the innermost empty.
std::string nestedArrays(std::size_t depth) {
    return underOneKey([depth](BinaryPlistBuilder& plist) {
        auto inner = plist.array({});
        for (std::size_t i = 1; i < depth; ++i) {
            inner = plist.array({inner});
        }
        return inner;
    });
}

std::string nestedXmlArrays(std::size_t depth) {
    std::string xml = R"(<?xml version="1.0"?><plist version="1.0"><dict><key>k</key>)";
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "<array>";
    }
    for (std::size_t i = 0; i < depth; ++i) {
        xml += "</array>";
    }
    return xml + "</dict></plist>";
}

// `levels` arrays, each holding the next one twice: 2^levels values once the
// references are followed, from a file of a few hundred bytes.
std::string sharedReferences(std::size_t levels) {
    return underOneKey([levels](BinaryPlistBuilder& plist) {
        auto inner = plist.real(1);
        for (std::size_t i = 0; i < levels; ++i) {
            inner = plist.array({inner, inner});
        }
        return inner;
    });
}

std::string selfContainingArray() {
    return underOneKey([](BinaryPlistBuilder& plist) {
        const auto array = plist.array({});
        plist.setElements(array, {array});
        return array;
    });
}

} // namespace

TEST(PropertyListHostileFileTest, HostileFilesAreUnreadableInsteadOfFatal) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string truncated = dictionaryWithKey(false, "k");
    truncated.resize(truncated.size() - 1);
    std::string offsetPastTheTable = dictionaryWithKey(false, "k");
    offsetPastTheTable[offsetPastTheTable.size() - 8] = 0x7F; // the offset table's position
    const std::vector<Case> cases{
        {"a UTF-16 key holding U+0000", dictionaryWithKey(true, std::string("a\0b", 3))},
        {"an ASCII key holding a NUL", dictionaryWithKey(false, std::string("a\0b", 3))},
        {"10,000 nested arrays", nestedArrays(10'000)},
        {"10,000 nested arrays in XML", nestedXmlArrays(10'000)},
        {"1,000,000 nested arrays in XML", nestedXmlArrays(1'000'000)},
        {"30 levels of shared references", sharedReferences(30)},
        {"an array holding itself", selfContainingArray()},
        {"a NUL inside XML",
         std::string("<?xml version=\"1.0\"?><plist><dict><key>a\0b</key><true/></dict></plist>", 70)},
        {"a cut-off trailer", truncated},
        {"an offset table outside the file", offsetPastTheTable},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertyListFile::decode(c.bytes), std::nullopt);
        EXPECT_EQ(PropertyListFile::read(dir.write("hostile.plist", c.bytes)).status, Status::unreadable);
    }
}

// A refusal says what was refused and where, so that a person can find it
// in the file: the path of keys and positions, and the value or the bound.
TEST(PropertyListHostileFileTest, ARefusalNamesWhatWasRefusedAndWhere) {
    const auto xml = [](std::string_view body) {
        return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n" + std::string(body) +
               "\n</dict>\n</plist>\n";
    };
    BinaryPlistBuilder topArray;
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> named;
    };
    const std::vector<Case> cases{
        {"an overflowing real",
         xml("<key>TrailingItemPreferredPositions</key>\n<dict><key>status:a::b</key><real>-1e999</real></"
             "dict>"),
         {"「TrailingItemPreferredPositions」→「status:a::b」: 実数「-1e999」は倍精度の範囲を超えています",
          "（5 行目）"}},
        {"a day the calendar lacks",
         xml("<key>when</key><date>2024-02-30T00:00:00Z</date>"),
         {"「when」: 「2024-02-30T00:00:00Z」は"}},
        {"an integer in an array",
         xml("<key>list</key><array><true/><integer>1x</integer></array>"),
         {"「list」→[1]: 「1x」は整数として読めません"}},
        {"a key without its value",
         xml("<key>a</key><true/><key>b</key>"),
         {"<dict> のキーと値が対になっていません"}},
        {"XML that is not well formed",
         xml("<key>a</key><string>v</dict>"),
         {"整形式の XML ではありません（4 行目"}},
        {"no property list at all", "not a property list", {"プロパティリストではありません"}},
        {"nesting past the bound",
         nestedArrays(10'000),
         {"「k」→[0]→[0]→[0]→…", "入れ子が上限の 256 段を超えています"}},
        {"values past the bound",
         sharedReferences(30),
         {"「k」→[0]→", "値の数が上限の 262144 個を超えています"}},
        {"a key holding a NUL",
         dictionaryWithKey(false, std::string("a\0b", 3)),
         {"辞書のキー「a\\x00b」が NUL を含んでいます"}},
        {"a top level that is no dictionary",
         topArray.bytes(topArray.array({})),
         {"最上位の値が辞書ではありません"}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = PropertyListFile::read(dir.write("refused.plist", c.bytes));
        ASSERT_EQ(read.status, Status::unreadable);
        for (const auto& named : c.named) {
            EXPECT_NE(read.reason.find(named), std::string::npos) << read.reason;
        }
    }
}

TEST(PropertyListHostileFileTest, FilesWithinTheBoundsStillRead) {
    const auto deep = PropertyListFile::decode(nestedArrays(PropertyListFile::maximumDepth - 1));
    ASSERT_TRUE(deep.has_value());
    std::size_t depth = 0;
    for (const auto* array = deep->at("k").arrayValue(); array != nullptr;
         array = array->empty() ? nullptr : array->front().arrayValue()) {
        ++depth;
    }
    EXPECT_EQ(depth, PropertyListFile::maximumDepth - 1);
    EXPECT_TRUE(PropertyListFile::decode(nestedArrays(PropertyListFile::maximumDepth)) == std::nullopt)
        << "the top-level dictionary counts as one level";
    EXPECT_TRUE(PropertyListFile::decode(nestedXmlArrays(PropertyListFile::maximumDepth - 1)).has_value());
    // 2^12 values through shared references is still an ordinary file.
    const auto shared = PropertyListFile::decode(sharedReferences(12));
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->at("k").arrayValue()->size(), 2U);
}

TEST(PropertyListHostileFileTest, TextThatIsNotUtf8ReadsByteForByteAndSurvivesAWriteBesideIt) {
    const std::string latin1Key = "status:caf\xe9::x";
    BinaryPlistBuilder plist;
    const auto bytes = plist.bytes(plist.dictionary({
        {plist.ascii(latin1Key), plist.real(4)},
        {plist.ascii("status:com.example.a::Item-0"), plist.real(5)},
    }));
    TempDir dir;
    const auto file = dir.write("prefs.plist", bytes);
    const auto read = PropertyListFile::read(file);
    ASSERT_EQ(read.status, Status::ok);
    EXPECT_EQ(read.dictionary.count(latin1Key), 1U) << "the key is kept whole";

    // The write still happens, in the binary form, and the key reads back
    // byte for byte beside the changed entry.
    auto changed = read.dictionary;
    changed.insert_or_assign("status:com.example.a::Item-0", PropertyListValue::real(6));
    ASSERT_TRUE(PropertyListFile::write(file, changed));
    EXPECT_TRUE(TempDir::read(file).starts_with("bplist00"));
    const auto after = PropertyListFile::read(file);
    ASSERT_EQ(after.status, Status::ok);
    EXPECT_EQ(after.dictionary, changed);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    struct Case {
        const char* name;
        Dictionary dictionary;
        bool writable; // exactly, in the binary form
    };
    const std::vector<Case> unstorable{
        {"a key with a NUL", Dictionary{{std::string("a\0b", 3), PropertyListValue::integer(1)}}, false},
        {"a string with a NUL", Dictionary{{"a", PropertyListValue(std::string("x\0y", 3))}}, true},
        {"a lone surrogate", Dictionary{{"a", PropertyListValue("\xed\xa0\x80")}}, true},
        {"an overlong form", Dictionary{{"a", PropertyListValue("\xc0\xaf")}}, true},
        {"a reference beyond 32 bits",
         Dictionary{{"a", PropertyListValue(PropertyListValue::Uid{1ULL << 32})}}, true},
        {"a cut sequence deep inside",
         Dictionary{{"a", PropertyListValue(PropertyListValue::Array{
                              PropertyListValue(Dictionary{{"\xe6\x99", PropertyListValue::integer(1)}})})}},
         true},
    };
    for (const auto& c : unstorable) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "new.plist");
        EXPECT_FALSE(PropertyListValue(c.dictionary).isStorable());
        EXPECT_EQ(PropertyListFile::encodeBinary(c.dictionary).empty(), !c.writable);
        EXPECT_EQ(PropertyListFile::write(dir / "new.plist", c.dictionary), c.writable);
        EXPECT_EQ(std::filesystem::exists(dir / "new.plist"), c.writable);
        if (c.writable) {
            EXPECT_TRUE(TempDir::read(dir / "new.plist").starts_with("bplist00"));
            EXPECT_EQ(PropertyListFile::read(dir / "new.plist").dictionary, c.dictionary);
        }
    }
    EXPECT_TRUE(PropertyListValue(Dictionary{{"時計 \xf0\x9f\x95\x90", PropertyListValue("\xef\xbf\xbd")}})
                    .isStorable());
}

namespace {

// Found by fuzzing: a binary file whose entries hold text that is not UTF-8
// and a keyed-archive reference; the write beside them was refused when such
// text went out in the XML form, as the reference came back from it as a
// dictionary.
const std::string foreignTextBesideAReference(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xda\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x10\x11\x12\x13"
    "\x14\x17\x18\x19\x1a\x55\x61\x72\x72\x61\x79\x53\x62\x69\x67\x54\x64\x61\x74\x61\x54\x64\x61\x74"
    "\x65\x53\x69\x6e\x74\x56\x6e\x65\x73\x74\x65\x64\x54\x72\x65\x61\x6c\x54\x74\x65\x78\x74\x54\x74"
    "\x72\x75\x65\x53\x75\x69\x64\xa3\x0c\x0d\x0e\x10\xfc\x50\x62\x81\x0f\x23\x40\x04\x00\x00\x00\x00"
    "\x00\x00\x13\x40\x00\x00\x00\x00\x00\x00\x00\x43\x00\x01\xfe\xba\x41\x61\x70\x70\x2e\x74\x00\x00"
    "\x13\xff\xff\xff\xff\xff\xff\xff\xfb\xa5\x15\x16\x54\x66\x6c\x61\x67\x08\x23\x3f\xb9\x99\x99\x99"
    "\x99\x99\x9a\x68\x30\xe1\x30\xcb\x30\xe5\x30\xfc\x30\xd0\x30\xfc\x00\x20\x27\x13\x09\x80\x07\x08"
    "\x2c\x1d\x23\x27\x2c\x31\x35\x3c\x41\x46\x4b\x4f\x53\x55\x57\x4c\x4c\x4c\x4c\x4c\x4c\x4c\x4c\x4c"
    "\xa5\x15\x16\x54\x66\x6c\x61\x67\x08\x23\x3f\xb9\x99\x99\x00\x00\x61\x30\x00\x1f\xc2\xf5\x99\x99"
    "\x99\x9a\x68\x30\xe1\x30\xcb\x30\xe5\x30\xfc\x30\xd0\x30\xfc\x00\x20\x27\x13\x09\x80\x07\x08\x1d"
    "\x23\x27\x2c\x31\x35\x3c\x41\x46\x4b\x4f\x53\x8a\x93\xa4\xa5\x00\x00\x00\x00\x00\x00\x01\x01\x00"
    "\x00\x00\x00\x00\x00\x00\x1b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xa7",
    287);

} // namespace

TEST(PropertyListHostileFileTest, AReferenceBesideForeignTextSurvivesAWrite) {
    BinaryPlistBuilder plist;
    const auto built = plist.bytes(plist.dictionary({
        {plist.ascii("caf\xe9"), plist.ascii("\xe9t\xe9")},
        {plist.ascii("object"), plist.uid(7)},
        {plist.ascii("nested"), plist.array({plist.uid(0), plist.uid(0xFFFF'FFFF)})},
    }));
    for (const auto& [name, bytes] :
         {std::pair{"built", built}, std::pair{"found", foreignTextBesideAReference}}) {
        SCOPED_TRACE(name);
        auto dictionary = PropertyListFile::decode(bytes);
        ASSERT_TRUE(dictionary.has_value());
        dictionary->insert_or_assign("app.trayvane.pellacor.own", PropertyListValue::boolean(true));
        EXPECT_EQ(PropertyListFile::encodeXml(*dictionary), "") << "XML cannot hold the foreign text";
        const auto binary = PropertyListFile::encodeBinary(*dictionary);
        ASSERT_NE(binary, "");
        EXPECT_EQ(PropertyListFile::decode(binary), dictionary);
    }
    EXPECT_EQ(PropertyListFile::decode(built)->at("object"), PropertyListValue(PropertyListValue::Uid{7}));

    // Only a dictionary that can be nothing but a reference is read as one.
    const auto underKey = [](std::string_view value) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>k</key>" + std::string(value) +
               "</dict></plist>";
    };
    const PropertyListValue reference(PropertyListValue::Uid{42});
    struct Case {
        const char* xml;
        bool reference;
    };
    const std::vector<Case> cases{
        {"<dict><key>CF$UID</key><integer>42</integer></dict>", true},
        {"<dict><key>CF$UID</key><integer>4294967296</integer></dict>", false},
        {"<dict><key>CF$UID</key><integer>-1</integer></dict>", false},
        {"<dict><key>CF$UID</key><string>42</string></dict>", false},
        {"<dict><key>CF$UID</key><integer>42</integer><key>more</key><true/></dict>", false},
        {"<dict><key>cf$uid</key><integer>42</integer></dict>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto read = PropertyListFile::decode(underKey(c.xml));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->at("k") == reference, c.reference);
        EXPECT_EQ(read->at("k").kind() == PropertyListValue::Kind::dictionary, !c.reference);
    }
}

TEST(PropertyListHostileFileTest, Utf16TextBecomesUtf8AndWritesBackTheSame) {
    BinaryPlistBuilder plist;
    const auto bytes = plist.bytes(plist.dictionary({
        {plist.utf16(u"時計"), plist.utf16(u"\U0001F550 clock")},
    }));
    const auto read = PropertyListFile::decode(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->at("時計"), PropertyListValue("\U0001F550 clock"));
    EXPECT_EQ(PropertyListFile::decode(PropertyListFile::encodeBinary(*read)), read);
}

namespace {

// An ordinary XML preference file: many empty values side by side.
std::string flatXmlWithEmptyElements(std::size_t count) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (std::size_t i = 0; i < count; ++i) {
        xml += "<key>k" + std::to_string(i) + "</key>" +
               (i % 3 == 0   ? "<true/>"
                : i % 3 == 1 ? "<dict/>"
                             : "<array/>") +
               "\n";
    }
    return xml + "</dict>\n</plist>\n";
}

} // namespace

TEST(PropertyListHostileFileTest, EmptyElementsOpenNoLevel) {
    const auto flat = PropertyListFile::decode(flatXmlWithEmptyElements(2 * PropertyListFile::maximumDepth));
    ASSERT_TRUE(flat.has_value());
    EXPECT_EQ(flat->size(), 2 * PropertyListFile::maximumDepth);
    EXPECT_EQ(flat->at("k0"), PropertyListValue::boolean(true));
}

// Text that is not UTF-8 used to send the whole file to the XML form, which
// cannot hold a CR (a reader takes it as a line end), most control characters,
// U+FFFE, a fraction of a second or a NaN's bits: the file was then unreadable
// elsewhere, or its write refused for good.
TEST(PropertyListHostileFileTest, EveryWriteIsBinaryAndExactWhateverItsEntriesHold) {
    using V = PropertyListValue;
    const Dictionary dictionary{
        {"caf\xe9", V("na\xefve")},
        {"lone surrogate", V("\xed\xa0\x80")},
        {"surrogates apart", V("\xed\xa0\x80\xed\xb0\x80")},
        {"line ends", V("a\r\nb\rc")},
        {"control", V("\x01\x1f")},
        {"noncharacters", V("\xef\xbf\xbe\xef\xbf\xbf")},
        {"nul", V(std::string("a\0b", 3))},
        {"minus zero", V::real(-0.0)},
        {"nan payload", V::real(std::bit_cast<double>(std::uint64_t{0x7FF0'0000'0000'0123}))},
        {"one and a half seconds", V(PropertyListValue::Date{1.5})},
        {"before the reference date", V(PropertyListValue::Date{-1.75})},
        {"large reference", V(PropertyListValue::Uid{1ULL << 40})},
    };
    TempDir dir;
    const auto file = dir / "prefs.plist";
    ASSERT_TRUE(PropertyListFile::write(file, dictionary));
    const auto bytes = TempDir::read(file);
    EXPECT_TRUE(bytes.starts_with("bplist00"));
    EXPECT_EQ(PropertyListFile::read(file).dictionary, dictionary);
    // A surrogate standing alone goes back as the one UTF-16 unit it came from.
    EXPECT_NE(bytes.find(std::string("\x61\xd8\x00", 3)), std::string::npos);
}

// A preference file far larger than any real one is refused from its size,
// before a byte of it is read or parsed.
TEST(PropertyListHostileFileTest, AFileOverTheBoundIsRefusedFromItsSize) {
    TempDir dir;
    const auto file = dir / "prefs.plist";
    { std::ofstream create(file); }
    std::filesystem::resize_file(file, 54'000'000); // sparse: it takes no room on disk
    const auto read = PropertyListFile::read(file);
    EXPECT_EQ(read.status, Status::unreadable);
    EXPECT_NE(read.reason.find("バイトを超えています"), std::string::npos) << read.reason;
}

namespace {

// A property list of exactly `size` bytes holding one long value under "k":
// text in the XML form, data in the binary form, which the writer makes.
std::string propertyListOfSize(bool xml, std::size_t size) {
    if (xml) {
        const std::string head =
            R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>k</key><string>)";
        const std::string tail = "</string></dict></plist>\n";
        return head + std::string(size - head.size() - tail.size(), 'a') + tail;
    }
    // The binary form grows by a byte with each byte of data at this size.
    const auto encoded = [](std::size_t data) {
        return PropertyListFile::encodeBinary(
            {{"k", PropertyListValue(PropertyListValue::Data(data, std::uint8_t{0x5a}))}});
    };
    const std::size_t guess = size - 64;
    return encoded(guess + size - encoded(guess).size());
}

} // namespace

// The bound on a file's size lets a file of exactly 16 MiB through, both
// ways: it is read in either form, and a dictionary whose file comes out at
// that size is written and reads back the same; a byte more is refused.
TEST(PropertyListHostileFileTest, AFileOfExactlyTheBoundIsReadAndWrittenAndOneByteMoreIsNot) {
    TempDir dir;
    struct Case {
        const char* name;
        bool xml;
        std::size_t size;
        bool taken;
    };
    constexpr std::size_t bound = PropertyListFile::maximumFileBytes;
    static_assert(bound == 16'777'216);
    const Case cases[] = {
        {"XML at the bound", true, bound, true},
        {"XML a byte over", true, bound + 1, false},
        {"binary at the bound", false, bound, true},
        {"binary a byte over", false, bound + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = propertyListOfSize(c.xml, c.size);
        ASSERT_EQ(bytes.size(), c.size);
        const auto decoded = PropertyListFile::decode(bytes);
        ASSERT_TRUE(decoded.has_value()) << "a property list whatever its size";

        const auto file = dir / "prefs.plist";
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        ASSERT_EQ(std::filesystem::file_size(file), c.size);
        const auto read = PropertyListFile::read(file);
        if (c.taken) {
            EXPECT_EQ(read.status, Status::ok) << read.reason;
            EXPECT_EQ(read.dictionary, *decoded);
        } else {
            EXPECT_EQ(read.status, Status::unreadable);
            EXPECT_NE(read.reason.find("16777216 バイトを超えています"), std::string::npos) << read.reason;
        }
        if (c.xml) {
            continue;
        }
        // The writer holds the reader's bound: what it would write at this
        // size is the very file above.
        const auto written = dir / "written.plist";
        std::filesystem::remove(written);
        EXPECT_EQ(PropertyListFile::encodeForFile(*decoded).bytes.size(), c.taken ? c.size : 0);
        EXPECT_EQ(PropertyListFile::write(written, *decoded), c.taken);
        EXPECT_EQ(PropertyListFile::replace(written, bytes).has_value(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(TempDir::read(written), bytes);
        } else {
            EXPECT_FALSE(std::filesystem::exists(written)) << "nothing written over the bound";
        }
    }
}

TEST(PropertyListHostileFileTest, OnlyARegularFileOfBoundedSizeIsRead) {
    TempDir dir;
    for (const auto& odd : pellacor::testing::makeOddFiles(dir, "prefs.plist")) {
        SCOPED_TRACE(odd.label);
        EXPECT_EQ(PropertyListFile::read(odd.path).status, Status::unreadable);
    }
}

// The preference file is saved as the state document is: through the user's
// link, never over a device or a FIFO, never with a wider mode.
TEST(PropertyListHostileFileTest, AWriteGoesThroughALinkAndNeverReplacesWhatIsNoRegularFile) {
    TempDir dir;
    const Dictionary dictionary{{"k", PropertyListValue::integer(1)}};
    const auto modeOf = [](const std::filesystem::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    };
    const auto target = dir.write("elsewhere/prefs.plist", "old");
    ::chmod(target.c_str(), 0640);
    std::filesystem::create_symlink(target, dir / "prefs.plist");
    ASSERT_TRUE(PropertyListFile::write(dir / "prefs.plist", dictionary));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "prefs.plist"));
    EXPECT_EQ(PropertyListFile::read(target).dictionary, dictionary);
    EXPECT_EQ(modeOf(target), 0640U);

    for (const auto& odd : pellacor::testing::makeOddFiles(dir, "odd.plist")) {
        if (std::string_view(odd.label) == "a 200 MB file") {
            continue;
        }
        SCOPED_TRACE(odd.label);
        struct stat before {};
        ASSERT_EQ(::lstat(odd.path.c_str(), &before), 0);
        EXPECT_FALSE(PropertyListFile::write(odd.path, dictionary));
        struct stat after {};
        ASSERT_EQ(::lstat(odd.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

} // namespace PELLACOR_TEST_FILE
