#include "Trayvane/Settings/StateDocumentFile.h"

#include "Concurrency/ManualExecutor.h"
#include "Support/ForwardingFileSystem.h"
#include "Support/LogCapture.h"
#include "Support/StoragePrinters.h"
#include "Support/TempDir.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using namespace std::chrono_literals;
using app::DocumentNotice;
using app::StateDocumentFile;
using core::StoredState;

namespace {

// A disk whose reads fail for want of descriptors as many times as it is told.
class ShortReads final : public pellacor::testing::ForwardingFileSystem {
public:
    int failing = 0;

    Contents readFile(const path& file) override {
        if (failing > 0) {
            --failing;
            return {std::nullopt, std::strerror(EMFILE), true};
        }
        return ForwardingFileSystem::readFile(file);
    }
};

// A file on that disk, with a holder that keeps what it runs on and makes
// each save the file asks for of it, as the store does.
struct StateDocumentFileTest : ::testing::Test {
    pellacor::testing::TempDir dir;
    std::filesystem::path place = dir / "Trayvane/state.json";
    pellacor::testing::LogCapture log;
    concurrency::ManualExecutor executor;
    std::shared_ptr<ShortReads> disk = std::make_shared<ShortReads>();
    std::optional<StateDocumentFile> file;
    StoredState held = StoredState::initial();
    std::vector<StoredState> read;
    int dueSaves = 0;

    void open(concurrency::MainExecutor* on) {
        file.emplace(core::Store(place, disk), StateDocumentFile::Clock{}, on,
                     StateDocumentFile::Events{
                         .read = [this](StoredState state) { read.push_back(std::move(state)); },
                         .saveDue =
                             [this] {
                                 ++dueSaves;
                                 file->saveDueNow(held);
                             },
                     });
        held = file->takeContentAtStart();
    }
    std::optional<StoredState> onDisk() const {
        const auto loaded = core::Store(place).load();
        return loaded.state() ? std::optional(*loaded.state()) : std::nullopt;
    }
    static StoredState withProfile(const std::string& name) {
        StoredState state = StoredState::initial();
        state.addProfile(name);
        return state;
    }
};

} // namespace

// With an executor a change only makes a save due, which the holder makes
// when it decides, of what it holds then; the changes made before are one
// save. Without one, each change is saved as it is made.
TEST_F(StateDocumentFileTest, AChangeMakesASaveDueThatTheHolderMakesOfWhatItHoldsThen) {
    open(&executor);
    held = withProfile("仕事");
    EXPECT_TRUE(file->saveChange(held));
    held = withProfile("外出");
    EXPECT_TRUE(file->saveChange(held));
    EXPECT_TRUE(file->isSaveDue());
    executor.runUntilIdle();
    EXPECT_EQ(onDisk(), std::nullopt) << "nothing written until the holder says";
    EXPECT_EQ(dueSaves, 0) << "nothing asks the holder for a save that did not fail";

    EXPECT_TRUE(file->saveDueNow(held));
    EXPECT_FALSE(file->isSaveDue());
    EXPECT_EQ(onDisk(), held);
    EXPECT_FALSE(file->saveDueNow(held)) << "nothing is due any more";

    open(nullptr);
    held = withProfile("自宅");
    EXPECT_TRUE(file->saveChange(held));
    EXPECT_FALSE(file->isSaveDue());
    EXPECT_EQ(onDisk(), held);
}

// A file the program could not take is never written, with or without an
// executor, and no save falls due; the notice says why, and where it lies.
TEST_F(StateDocumentFileTest, AFileItCouldNotTakeIsNeverWrittenAndSaysWhy) {
    struct Case {
        const char* name;
        std::string bytes;
        DocumentNotice::Block block;
    };
    const Case cases[] = {
        {"newer", R"({"profiles": [], "rules": [], "version": 9})", DocumentNotice::Block::newerVersion},
        {"damaged", "{\x01 broken", DocumentNotice::Block::unreadable},
    };
    for (const auto& c : cases) {
        for (concurrency::MainExecutor* on : {static_cast<concurrency::MainExecutor*>(nullptr),
                                              static_cast<concurrency::MainExecutor*>(&executor)}) {
            SCOPED_TRACE(std::string(c.name) + (on ? " on turns" : " at once"));
            dir.write("Trayvane/state.json", c.bytes);
            open(on);
            EXPECT_EQ(held.profiles.size(), 1u);
            EXPECT_EQ(held.profiles[0].newItemSection, core::Section::shown) << "nothing hidden";
            EXPECT_FALSE(file->saveChange(withProfile("仕事")));
            EXPECT_FALSE(file->isSaveDue());
            executor.runUntilIdle();
            EXPECT_EQ(pellacor::testing::TempDir::read(place), c.bytes);
            EXPECT_FALSE(file->lastSaveFailed()) << "a blocked save is no failure";
            EXPECT_EQ(file->notice(), (DocumentNotice{.block = c.block, .saveFailed = false, .file = place}));
        }
    }
}

// A file not read at start for a passing reason is handed to the holder when
// a later read gives a verdict, unless the holder kept its own changes first:
// then it is not read any more, and nothing is saved.
TEST_F(StateDocumentFileTest, AFileNotReadAtStartIsHandedOverOnceItReadsUnlessKeptUnread) {
    const StoredState stored = withProfile("仕事");
    ASSERT_EQ(core::Store(place).save(stored), core::Store::SaveResult::saved());
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept unread" : "read");
        read.clear();
        disk->failing = app::RereadPolicy::immediateReads + 1;
        open(&executor);
        EXPECT_EQ(file->saveBlock(), StateDocumentFile::SaveBlock::notYetRead());
        EXPECT_TRUE(file->isRereading());
        if (kept) {
            file->keepUnread();
            EXPECT_FALSE(file->isRereading());
        }
        executor.advanceBy(1h);
        if (kept) {
            EXPECT_TRUE(read.empty());
            EXPECT_EQ(file->saveBlock(), StateDocumentFile::SaveBlock::notYetRead());
            EXPECT_FALSE(file->saveChange(held));
        } else {
            EXPECT_EQ(read, std::vector<StoredState>{stored}) << "the first read failed, the second gave it";
            EXPECT_EQ(file->saveBlock(), std::nullopt);
            EXPECT_FALSE(file->isRereading());
        }
    }
}

} // namespace PELLACOR_TEST_FILE
