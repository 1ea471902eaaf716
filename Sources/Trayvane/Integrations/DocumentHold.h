#pragma once

#include <filesystem>

namespace pellacor::app {

// The program's hold on the folder of its state document, kept for its whole
// run (an exclusive flock on the folder itself, which needs nothing written:
// a read-only folder holds it too). A process that reaches no program over
// any socket still learns from it that one runs on the document, unreachable,
// rather than becoming a second program that would overwrite its saves. Only
// a process that has no socket to go by asks it: another user who may open
// the folder could hold it too, so it never decides anything a socket
// answers.
class DocumentHold {
public:
    enum class State {
        held,      // this process holds it
        elsewhere, // another process holds it
        none,      // the folder is missing, or takes no lock
    };

    // Takes the hold on `folder`, without waiting.
    static DocumentHold take(const std::filesystem::path& folder);

    DocumentHold() = default;
    ~DocumentHold();
    DocumentHold(DocumentHold&& other) noexcept;
    DocumentHold& operator=(DocumentHold&& other) noexcept;
    DocumentHold(const DocumentHold&) = delete;
    DocumentHold& operator=(const DocumentHold&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::none;
};

} // namespace pellacor::app
