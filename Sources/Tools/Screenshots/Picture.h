#pragma once

// What every set of pictures uses: writing a picture under its name, the
// event loop run until a condition holds, and a sheet drawn over its page.
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace pellacor::screenshots {

// Writes one state's picture and names the file, or says why it could not.
bool save(const QImage& image, const QString& folder, const char* name);

// Saves each shot's picture under its name; the number that could not be written.
template <typename Shot, typename Render>
int saveEach(const std::vector<Shot>& shots, const QString& folder, Render render) {
    int failures = 0;
    for (const auto& shot : shots) {
        failures += save(render(shot), folder, shot.name) ? 0 : 1;
    }
    return failures;
}

// Runs the event loop until `done` holds; false when `limit` passed first.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The page as it stands, with a sheet (when there is one) hanging from its
// top, centred, as it does from the window, drawn as it draws itself.
QImage withSheet(QWidget& page, QWidget* sheet);

} // namespace pellacor::screenshots
