#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace pellacor::app {

// Hands a URL (a mail draft, a web page) to whatever opens it and answers,
// now or on a later turn, whether it was opened: the desktop's handler may
// take a moment to say that it found no program. A function that knows at
// once (true: opened) serves as one too; an empty opener opens nothing.
class UrlOpener {
public:
    using Done = std::function<void(bool opened)>;

    UrlOpener() = default;

    // Answers through `done`, exactly once.
    template <typename Answering>
    requires(!std::same_as<Answering, UrlOpener> && std::invocable<Answering&, const std::string&, Done>)
        UrlOpener(Answering answering) // NOLINT(google-explicit-constructor): any opener converts
        : open_(std::move(answering)) {}

    // Answers at once with what it returns.
    template <typename Immediate>
    requires std::is_invocable_r_v<bool, Immediate&, const std::string&>
    UrlOpener(Immediate immediate) { // NOLINT(google-explicit-constructor): any opener converts
        std::function<bool(const std::string&)> answer(std::move(immediate));
        if (answer) {
            open_ = [answer = std::move(answer)](const std::string& url, const Done& done) {
                const bool opened = answer(url);
                if (done) {
                    done(opened);
                }
            };
        }
    }

    explicit operator bool() const { return static_cast<bool>(open_); }

    // Opens `url`; an empty opener answers false at once.
    void operator()(const std::string& url, Done done) const {
        if (open_) {
            open_(url, std::move(done));
        } else if (done) {
            done(false);
        }
    }

private:
    std::function<void(const std::string&, Done)> open_;
};

} // namespace pellacor::app
