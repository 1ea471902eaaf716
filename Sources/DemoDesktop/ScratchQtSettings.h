#pragma once

#include <QSettings>
#include <QString>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pellacor::demo {

// Qt's dialogs remember what a person did in them (the file dialog's view
// mode, the width of its list of places, the folders visited) in the user's
// own settings. A test or a picture run must neither start from what a person
// or an earlier run left there nor leave anything behind, so it sends Qt's
// user settings to a folder of its own, removed when the process ends. Call
// it before the application object is made.
inline void keepQtSettingsToThisRun() {
    struct Scratch {
        std::filesystem::path folder;
        Scratch() {
            std::error_code ignored;
            std::string pattern =
                (std::filesystem::temp_directory_path(ignored) / "pellacor-qt-settings-XXXXXX").string();
            if (::mkdtemp(pattern.data()) != nullptr) {
                folder = pattern;
            }
        }
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        ~Scratch() {
            if (!folder.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
    };
    static const Scratch scratch;
    // Without a folder of its own, a path nothing can be written under: Qt
    // then reads nothing and keeps its settings in memory.
    const QString path = scratch.folder.empty() ? QStringLiteral("/dev/null/pellacor-qt-settings")
                                                : QString::fromStdString(scratch.folder.string());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, path);
}

} // namespace pellacor::demo
