#include "Trayvane/Panels/SearchController.h"

#include "MenuBarCore/Support/Log.h"

#include <QApplication>

namespace pellacor::app {

SearchController::SearchController(std::shared_ptr<SearchModel> model,
                                   std::shared_ptr<SearchWindowing> window, std::shared_ptr<IconStore> icons,
                                   std::function<void()> beep)
    : model_(std::move(model)), window_(std::move(window)), icons_(std::move(icons)), beep_(std::move(beep)) {
    if (!beep_) {
        beep_ = [] { QApplication::beep(); };
    }
    model_->connect({
        .onPress = [this](const core::BelowBarEntry& entry) { press(entry); },
        .onCancel = [this] { close("Esc"); },
    });
    window_->connect({.onDismissedByUser = [this](const std::string& reason) { close(reason); }});
}

SearchController::~SearchController() {
    model_->disconnect();
    window_->disconnect();
}

void SearchController::show(std::vector<core::SearchCandidate> candidates) {
    if (isOpen_) {
        return;
    }
    model_->setQuery("");
    const std::size_t count = candidates.size();
    model_->setCandidates(std::move(candidates));
    model_->setSelection(0);
    prefetch(model_->candidates());
    isOpen_ = true;
    present(count);
}

void SearchController::tell(std::vector<core::SearchCandidate> candidates, std::string notice) {
    core::Log::app().info("検索の窓で、開けなかったわけを知らせます（{}）", notice);
    if (!isOpen_) {
        model_->setNotice(std::move(notice));
        show(std::move(candidates));
        return;
    }
    const std::size_t count = candidates.size();
    update(std::move(candidates));
    model_->setNotice(std::move(notice));
    // Built afresh, so that the panel is as tall as the line needs.
    present(count);
}

void SearchController::present(std::size_t candidateCount) {
    const std::uint64_t showing = ++*showing_;
    window_->present(
        model_, [weak = std::weak_ptr<std::uint64_t>(showing_), showing, candidateCount, this](bool key) {
            // Closed meanwhile (the panel dismissed, the answer dropped) or
            // shown anew: this answer is for a showing that is over.
            const auto current = weak.lock();
            if (current && *current == showing && isOpen_) {
                presented(candidateCount, key);
            }
        });
}

// The window said whether the panel became key: open for good, or closed.
void SearchController::presented(std::size_t candidateCount, bool key) {
    core::Log::app().info("検索の窓を出しました（候補 {} 個・キー {}・位置 {}）", candidateCount, key,
                          window_->frameDescription());
    if (!key) {
        core::Log::app().error("検索の窓がキーになれませんでした。閉じます");
        close("キーになれない");
        return;
    }
    if (actions_->onOpen) {
        actions_->onOpen();
    }
}

void SearchController::update(std::vector<core::SearchCandidate> candidates) {
    if (!isOpen_) {
        return;
    }
    model_->update(std::move(candidates));
    prefetch(model_->candidates());
}

void SearchController::close(const std::string& reason) {
    if (!isOpen_) {
        return;
    }
    isOpen_ = false;
    window_->dismiss();
    model_->setQuery("");
    model_->setSelection(0);
    model_->setNotice("");
    core::Log::app().info("検索の窓を閉じました（{}）", reason);
}

void SearchController::press(const core::BelowBarEntry& entry) {
    if (!isOpen_) {
        return;
    }
    if (actions_->isBusy && actions_->isBusy()) {
        core::Log::app().notice("前に押したのを待っているので、検索の窓を残します（{}）", entry.bundleID);
        beep_();
        return;
    }
    // Copied: closing clears the query, and with it the results the entry may come from.
    const core::BelowBarEntry pressed = entry;
    close("押した");
    if (actions_->onPress) {
        actions_->onPress(pressed);
    }
}

void SearchController::prefetch(const std::vector<core::SearchCandidate>& candidates) {
    if (!icons_) {
        return;
    }
    std::vector<std::string> bundleIDs;
    bundleIDs.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        bundleIDs.push_back(candidate.entry.bundleID);
    }
    icons_->prefetch(bundleIDs);
}

} // namespace pellacor::app
