#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pellacor::testing {

// The names of this process's threads, one entry per thread.
inline std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// The same by thread id. A thread that has just been joined may still be
// listed for a moment (the kernel wakes the joining thread before it takes
// the finished one off the list), so a list taken then holds a thread that
// is about to vanish; ids tell it apart from one that a later step starts.
inline std::map<pid_t, std::string> threadsById() {
    std::map<pid_t, std::string> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        threads.emplace(static_cast<pid_t>(std::stol(entry.path().filename().string())), name);
    }
    return threads;
}

} // namespace pellacor::testing
