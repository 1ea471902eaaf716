#include "Trayvane/Launch/DefaultsAtStart.h"

#include "MenuBarCore/Support/Log.h"

namespace pellacor::app {

DefaultsAtStart::DefaultsAtStart(UserDefaults defaults, concurrency::MainExecutor* executor,
                                 std::function<void()> onRead)
    : defaults_(std::move(defaults)), onRead_(std::move(onRead)),
      rereading_(executor, [this] { return reread(); }) {
    // A signal, or a shortage of a moment, is over by the next attempt.
    for (int attempt = 0; attempt < RereadPolicy::immediateReads && !read_; ++attempt) {
        read_ = defaults_.isKnown();
    }
    if (read_) {
        return;
    }
    core::Log::app().error("設定のファイル（{}）を一時的な理由で読めません。ファイルのせいではないので、"
                           "読めるまで既定の値で動き、あとで読み直します（それまでバージョンは覚えません）",
                           defaults_.file().string());
    rereading_.start();
}

bool DefaultsAtStart::reread() {
    if (!defaults_.isKnown()) {
        // Still no verdict; the reader has logged why.
        return false;
    }
    read_ = true;
    core::Log::app().notice("設定のファイル（{}）を読み直せたので、読めた値で動きます",
                            defaults_.file().string());
    if (onRead_) {
        onRead_();
    }
    return true;
}

} // namespace pellacor::app
