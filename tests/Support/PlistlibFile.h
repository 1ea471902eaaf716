#pragma once

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pellacor::testing {

// A preference file as Python's plistlib writes it, `size` bytes in all: the
// five feature switches (hover and below-bar on, the other three off) and a
// large piece of another program's data. False when there is no python3 to
// write it.
inline bool writeWithPlistlib(const std::filesystem::path& file, std::size_t size) {
    const std::filesystem::path script = file.parent_path() / "write-with-plistlib.py";
    std::ofstream(script) << R"(import plistlib, sys
path, size = sys.argv[1], int(sys.argv[2])
def made(blob):
    return plistlib.dumps({"hoverRevealEnabled": True, "belowBarEnabled": True,
                           "userSwitcherStandInEnabled": False, "dragSortEnabled": False,
                           "notchOverflowEnabled": False, "com.example.other": b"\0" * blob},
                          fmt=plistlib.FMT_BINARY)
blob = size - len(made(0))
while len(made(blob)) != size:
    blob += size - len(made(blob))
with open(path, "wb") as out:
    out.write(made(blob))
)";
    const std::string command = "python3 '" + script.string() + "' '" + file.string() + "' " +
                                std::to_string(size) + " >/dev/null 2>&1";
    const bool written = std::system(command.c_str()) == 0;
    std::filesystem::remove(script);
    return written;
}

// A preference file holding `contents`, a Python expression of a dictionary
// (plistlib and datetime are at hand), as Python's plistlib writes it in the
// binary form. False when there is no python3 to write it.
inline bool writeWithPlistlib(const std::filesystem::path& file, const std::string& contents) {
    const std::filesystem::path script = file.parent_path() / "write-with-plistlib.py";
    std::ofstream(script) << "import datetime, plistlib, sys\n"
                          << "with open(sys.argv[1], 'wb') as out:\n"
                          << "    plistlib.dump(" << contents << ", out, fmt=plistlib.FMT_BINARY)\n";
    const std::string command = "python3 '" + script.string() + "' '" + file.string() + "' >/dev/null 2>&1";
    const bool written = std::system(command.c_str()) == 0;
    std::filesystem::remove(script);
    return written;
}

} // namespace pellacor::testing
