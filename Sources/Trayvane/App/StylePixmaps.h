#pragma once

#include <QObject>

class QCoreApplication;

namespace pellacor::app {

// The style draws push buttons, combo boxes and scroll bars once into pixmaps
// it keeps in Qt's pixmap cache, one cache for the whole process, under keys
// that hold the palette each was drawn with. Each appearance switch brings a
// new palette, and so does each row of a page made again (a profile switch, a
// moved application): the old keys are never asked for again, yet Qt keeps
// their pixmaps until its 10 MB limit is reached. So while this object lives
// the cache holds at most `limitKiB`, more than the program's open windows
// draw at once, and it is emptied whenever the application's palette changes.
class StylePixmaps final : public QObject {
public:
    static constexpr int limitKiB = 2048;

    explicit StylePixmaps(QCoreApplication& application);
    StylePixmaps(const StylePixmaps&) = delete;
    StylePixmaps& operator=(const StylePixmaps&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoreApplication& application_;
};

} // namespace pellacor::app
