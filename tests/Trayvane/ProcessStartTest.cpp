#include "Trayvane/App/ProcessStart.h"

#include "Support/ForkedChild.h"
#include "Support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace PELLACOR_TEST_FILE {

using namespace pellacor;
using pellacor::testing::ForkedChild;
using pellacor::testing::TempDir;

namespace {

// The process as it starts: its standard error into `errors`, nothing else
// open but `inherited` descriptors, numbered from `numberedFrom` (the lowest
// free numbers when 0), and a descriptor limit of `limit`, soft and hard.
// False when it could not be made so.
bool startLike(const std::filesystem::path& errors, rlim_t limit, int inherited, int numberedFrom) {
    const int out = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || ::dup2(out, STDERR_FILENO) < 0) {
        return false;
    }
    ::close_range(3, ~0U, 0);
    for (int i = 0; i < inherited; ++i) {
        const int descriptor = ::open("/dev/null", O_RDONLY);
        if (descriptor < 0) {
            return false;
        }
        if (numberedFrom > 0) {
            if (::dup2(descriptor, numberedFrom + i) < 0) {
                return false;
            }
            ::close(descriptor);
        }
    }
    const rlimit fixed{limit, limit};
    return ::setrlimit(RLIMIT_NOFILE, &fixed) == 0;
}

} // namespace

// The descriptor floor in a child process made as the program starts: under
// a real limit, with real descriptors it was handed. The limit less what the
// process started with beyond its standard streams must reach 64; a limit of
// exactly 64 is enough, and a descriptor numbered above the limit takes
// nothing from it. Below the floor the process is told to end, with one line
// on standard error and the same in the log saying why.
TEST(ProcessStartTest, TheDescriptorFloorCountsWhatTheProcessWasHandedAtStart) {
    struct Case {
        const char* name;
        rlim_t limit;
        int inherited;
        int numberedFrom;
        std::string line; // empty: it goes on
    };
    const Case cases[] = {
        {"a limit of 16", 16, 0, 0,
         "開けるファイルの数の上限が 16 しかなく、動くのに要る 64 に足りないので終わります"},
        {"a limit of 63", 63, 0, 0,
         "開けるファイルの数の上限が 63 しかなく、動くのに要る 64 に足りないので終わります"},
        {"a limit of exactly 64", 64, 0, 0, ""},
        {"50 handed over under 64", 64, 50, 0,
         "開けるファイルの数の上限 64 のうち、起動したときから 50 個が開いたままで、残る 14 では動くのに要る "
         "64 "
         "に足りないので終わります"},
        {"50 handed over under 113", 113, 50, 0,
         "開けるファイルの数の上限 113 のうち、起動したときから 50 個が開いたままで、残る 63 "
         "では動くのに要る 64 "
         "に足りないので終わります"},
        {"50 handed over under 114", 114, 50, 0, ""},
        {"every number taken, none left to list them with", 64, 61, 0,
         "開けるファイルの数の上限 64 のうち、起動したときから 61 個が開いたままで、残る 3 では動くのに要る "
         "64 "
         "に足りないので終わります"},
        {"50 numbered above a limit of 64", 64, 50, 100, ""},
    };
    const TempDir dir;
    const auto errors = dir / "errors";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = ForkedChild::run([&] {
            if (!startLike(errors, c.limit, c.inherited, c.numberedFrom)) {
                return 3;
            }
            return app::setUpProcess() ? 0 : 1;
        });
        ASSERT_NE(status, 3) << "the child could not be started as the program is";
        const std::string said = TempDir::read(errors);
        if (c.line.empty()) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(said, "");
            continue;
        }
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(said.starts_with("pellacor: " + c.line + "\n")) << said;
        EXPECT_NE(said.find("] error: " + c.line), std::string::npos) << said;
    }
}

} // namespace PELLACOR_TEST_FILE
