/*
 * Opens a URL by starting a handler program with the URL as its only argument, and reports once
 * whether it opened. `over` wraps any launcher: a child that exits with status 0 answers true, any
 * other status or a failed start answers false. Given an executor and a sleep, a child still
 * running when the grace period ends counts as opened. `process` starts the child with null input
 * and output, `handler` picks the program, and `desktop` joins them for each URL.
 */
#include "Trayvane/App/DesktopUrlOpener.h"

#include "Concurrency/TaskHandle.h"
#include "MenuBarCore/Support/Log.h"
#include "Platform/ProcessSetUp.h"

#include <QProcess>
#include <QStandardPaths>
#include <memory>
#include <utility>

namespace pellacor::app {

namespace {

// The one answer of one opening, whichever comes first.
class Answer {
public:
    explicit Answer(UrlOpener::Done done) : done_(std::move(done)) {}
    // Only the first call reaches `done`: the exchange empties it, so whichever of the child's end
    // or the grace period comes second does nothing.
    void give(bool opened) {
        if (auto done = std::exchange(done_, nullptr)) {
            done(opened);
        }
    }
    bool given() const { return !done_; }

private:
    UrlOpener::Done done_;
};

// If the child has neither ended nor failed to start by the end of the grace period, a handler
// that keeps running is taken as success.
concurrency::Task<void> openedAfterGrace(concurrency::Sleep sleep, std::shared_ptr<Answer> answer) {
    co_await sleep(DesktopUrlOpener::grace);
    if (!answer->given()) {
        core::Log::app().info("URL を渡したプログラムが動き続けているので、開けたとみなします");
        answer->give(true);
    }
}

} // namespace

UrlOpener DesktopUrlOpener::over(Launch launch, concurrency::MainExecutor* executor,
                                 concurrency::Sleep sleep) {
    return [launch = std::move(launch), executor, sleep = std::move(sleep)](const std::string& url,
                                                                            UrlOpener::Done done) {
        auto answer = std::make_shared<Answer>(std::move(done));
        launch(url, [answer](std::optional<int> status) {
            // Logs only a first answer that is a failure; a child that exits badly after the grace
            // period has already answered true stays silent.
            if (!answer->given() && status != 0) {
                core::Log::app().error("URL を渡したプログラムが開けませんでした（{}）",
                                       status ? "終了コード " + std::to_string(*status) : "動かせない");
            }
            // A crash or a failed start gives nullopt, which compares unequal to 0, so it answers
            // false.
            answer->give(status == 0);
        });
        // Without an executor or a sleep, or when the launcher answered before returning, no grace
        // task is spawned and only the child's end can answer.
        if (executor != nullptr && sleep && !answer->given()) {
            concurrency::spawn(*executor, openedAfterGrace(sleep, answer), "url handler grace");
        }
    };
}

DesktopUrlOpener::Launch DesktopUrlOpener::process(QString handler) {
    return [handler = std::move(handler)](const std::string& url, Ended ended) {
        // Not deleted with the program: a handler still running goes on.
        auto* child = new QProcess;
        child->setProgram(handler);
        child->setArguments({QString::fromStdString(url)});
        child->setStandardInputFile(QProcess::nullDevice());
        child->setStandardOutputFile(QProcess::nullDevice());
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The handler gets the descriptor limit the program started with (Qt
        // gives it SIGPIPE's default handling back itself).
        child->setChildProcessModifier([] { platform::ProcessSetUp::restoreDescriptorLimit(); });
        // Both handlers share one callback. The error handler acts only when the child never
        // started; other errors are left to `finished`.
        auto end = std::make_shared<Ended>(std::move(ended));
        QObject::connect(child, &QProcess::finished, child,
                         [child, end](int status, QProcess::ExitStatus how) {
                             (*end)(how == QProcess::NormalExit ? std::optional<int>(status) : std::nullopt);
                             child->deleteLater();
                         });
        QObject::connect(child, &QProcess::errorOccurred, child, [child, end](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                (*end)(std::nullopt);
                child->deleteLater();
            }
        });
        child->start();
    };
}

QString DesktopUrlOpener::handler() {
    // Order of preference: xdg-open, then the program named by DEFAULT_BROWSER or BROWSER if it is
    // on the path, then a fixed list of browsers; empty when none is found.
    if (auto opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open")); !opener.isEmpty()) {
        return opener;
    }
    for (const char* variable : {"DEFAULT_BROWSER", "BROWSER"}) {
        const auto named = qEnvironmentVariable(variable);
        if (auto browser = named.isEmpty() ? QString() : QStandardPaths::findExecutable(named);
            !browser.isEmpty()) {
            return browser;
        }
    }
    for (const char* name : {"google-chrome", "firefox", "mozilla", "opera"}) {
        if (auto browser = QStandardPaths::findExecutable(QString::fromLatin1(name)); !browser.isEmpty()) {
            return browser;
        }
    }
    return {};
}

UrlOpener DesktopUrlOpener::desktop(concurrency::MainExecutor* executor, concurrency::Sleep sleep) {
    return [executor, sleep = std::move(sleep)](const std::string& url, UrlOpener::Done done) {
        // The handler is looked up again for each URL, so a handler installed after start-up is
        // found.
        const QString program = handler();
        if (program.isEmpty()) {
            core::Log::app().error(
                "URL を開くプログラムがありません（xdg-open もブラウザーも見つかりません）");
            done(false);
            return;
        }
        over(process(program), executor, sleep)(url, std::move(done));
    };
}

} // namespace pellacor::app
