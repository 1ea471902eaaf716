#include "Trayvane/Theme/MenuButton.h"

#include "Trayvane/Theme/AppButtonStyle.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FocusRing.h"
#include "Trayvane/Theme/MenuCheckMark.h"
#include "Trayvane/Theme/NameCut.h"

#include <QAction>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace pellacor::app {

namespace {

// What a shortened text keeps at the least: about three characters.
const QString shortestText = QStringLiteral("あああ…");

constexpr double cornerRadius = 6;
// The arrow: a chevron this high and twice as wide.
constexpr double arrowHeight = 3.5;

QColor opaque(std::uint32_t rgb) {
    return QColor::fromRgb(rgb | 0xFF000000U);
}

} // namespace

MenuButton::MenuButton(const QString& text, const QString& identifier, QWidget* parent)
    : QPushButton(text, parent) {
    setObjectName(identifier);
    setFont(AppFont::body());
    setAutoDefault(false);
    // As on the system: the keyboard reaches it, a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMenu(new QMenu(this));
    MenuCheckMark::apply(*menu());
    // A menu is a window of its own and takes no font from the button.
    menu()->setFont(font());
    menu()->installEventFilter(this);
}

QAction* MenuButton::currentEntry() const {
    QAction* checked = nullptr;
    QAction* named = nullptr;
    QAction* first = nullptr;
    for (QAction* entry : menu()->actions()) {
        if (entry->isSeparator() || !entry->isVisible() || !entry->isEnabled()) {
            continue;
        }
        if (checked == nullptr && entry->isChecked()) {
            checked = entry;
        }
        if (named == nullptr && entry->text() == text()) {
            named = entry;
        }
        if (first == nullptr) {
            first = entry;
        }
    }
    return checked != nullptr ? checked : named != nullptr ? named : first;
}

bool MenuButton::eventFilter(QObject* watched, QEvent* event) {
    // Once its entries are made (they may be made as it is about to show),
    // the menu comes up on its current one.
    if (watched == menu() && event->type() == QEvent::Show) {
        if (QAction* current = currentEntry()) {
            menu()->setActiveAction(current);
        }
    }
    return QPushButton::eventFilter(watched, event);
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
    // Cut in its middle as every name is, keeping what tells it from the
    // menu's other choices (a doubled "&" is one character to the eye).
    const auto read = [](QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); };
    const QString plain = read(whole);
    QStringList choices;
    for (const QAction* choice : menu()->actions()) {
        if (!choice->isSeparator()) {
            choices.push_back(read(choice->text()));
        }
    }
    return cutInMiddle(plain, QFontMetricsF(font()), room, {}, TellingPart::of(plain, choices))
        .replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void MenuButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    // The keyboard gets the whole of a cut text, as pointing at it does;
    // once the focus has moved, since a tip goes as the focus moves.
    if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason &&
        event->reason() != Qt::ActiveWindowFocusReason) {
        QTimer::singleShot(0, this, [this] {
            if (hasFocus() && shownText() != text()) {
                QToolTip::showText(mapToGlobal(QPoint(0, height())),
                                   QString(text()).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
            }
        });
    }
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

// Drawn in the program's button style, as a plain button with the menu's
// arrow, rather than by the platform's style: its outline is then as clear
// as a button's in either appearance, and so is the keyboard's ring.
void MenuButton::paintEvent(QPaintEvent* /*event*/) {
    const AppButtonStyle plain{false};
    const Appearance appearance = appearanceOf(palette());
    const ButtonLook look = plain.look(isEnabled(), isDown(), appearance);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body(rect());
    QPainterPath shape;
    shape.addRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    if (look.fill) {
        painter.setOpacity(look.fillOpacity);
        painter.fillPath(shape, opaque(*look.fill));
        painter.setOpacity(1);
    }
    if (look.border) {
        QPen pen(opaque(*look.border), ButtonLook::borderWidth);
        if (look.dashedBorder) {
            pen.setDashPattern({ButtonLook::dashOn, ButtonLook::dashOff});
        }
        painter.strokePath(shape, pen);
    }
    if (isEnabled() && FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, body, cornerRadius, opaque(plain.focusRing(appearance)));
    }
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The label centred beside the arrow, the arrow in the room kept for it at the right.
    const QRectF label = body.adjusted(frame, 0, -(indicator + frame), 0);
    painter.setPen(opaque(look.text));
    painter.setFont(font());
    painter.drawText(label, Qt::AlignCenter | Qt::TextShowMnemonic, shownText());
    const QPointF tip(body.right() - frame - indicator / 2.0, body.center().y() + arrowHeight / 2);
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(-arrowHeight, -arrowHeight));
    arrow.lineTo(tip);
    arrow.lineTo(tip + QPointF(arrowHeight, -arrowHeight));
    painter.strokePath(arrow, QPen(opaque(look.text), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace pellacor::app
