#include "Trayvane/Theme/MenuButton.h"

#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/MenuCheckMark.h"

#include <QHelpEvent>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolTip>
#include <algorithm>

namespace pellacor::app {

namespace {

// What a shortened text keeps at the least: about three characters.
const QString shortestText = QStringLiteral("あああ…");

} // namespace

MenuButton::MenuButton(const QString& text, const QString& identifier, QWidget* parent)
    : QPushButton(text, parent) {
    setObjectName(identifier);
    setFont(AppFont::body());
    setAutoDefault(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMenu(new QMenu(this));
    MenuCheckMark::apply(*menu());
}

void MenuButton::setShortensText(bool shortens) {
    shortensText_ = shortens;
    // Narrower than its text, never wider.
    setSizePolicy(shortens ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

int MenuButton::textWidth(const QString& text) const {
    return fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

int MenuButton::chromeWidth() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    return 2 * indicator + margin + 2 * frame;
}

QSize MenuButton::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString measured = text().isEmpty() ? QStringLiteral("XXXX") : text();
    const QSize label = fontMetrics().size(Qt::TextShowMnemonic, measured);
    // The style gives the height; the width is the button's own, since some
    // styles make every push button with a text at least 80 wide.
    QSize size = style()->sizeFromContents(QStyle::CT_PushButton, &option, label, this);
    size.setWidth(label.width() + chromeWidth());
    return size;
}

QSize MenuButton::minimumSizeHint() const {
    QSize size = sizeHint();
    if (shortensText_) {
        size.setWidth(std::min(size.width(), textWidth(shortestText) + chromeWidth()));
    }
    return size;
}

QString MenuButton::shownText() const {
    QString whole = text();
    // Measured only for a button that may shorten: this runs at every paint.
    if (!shortensText_) {
        return whole;
    }
    const int room = width() - chromeWidth();
    if (textWidth(whole) <= room) {
        return whole;
    }
    return fontMetrics().elidedText(whole, Qt::ElideRight, room, Qt::TextShowMnemonic);
}

bool MenuButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = shownText();
        if (shown != text()) {
            // The whole text, as read, without the shortcut marks' doubling.
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                               QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QPushButton::event(event);
}

void MenuButton::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shown;
    painter.drawControl(QStyle::CE_PushButton, option);
}

} // namespace pellacor::app
