#include "Trayvane/Theme/RadioGroup.h"

#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/Appearance.h"
#include "Trayvane/Theme/FocusRing.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

namespace pellacor::app {

namespace {

// The system's accent colour for controls, as the panels draw it too.
constexpr ThemeColor accentColour = ThemeColor::dynamic(0x007AFF, 0x0A84FF);

} // namespace

RadioChoice::RadioChoice(const QString& title, QWidget* parent) : QPushButton(title, parent) {
    setFont(AppFont::body());
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RadioChoice::sizeHint() const {
    const QSize title = fontMetrics().size(Qt::TextShowMnemonic, text());
    return {markSide + spacing + title.width() + 2 * ringRoom,
            std::max(markSide, title.height()) + 2 * ringRoom};
}

void RadioChoice::setChosen(bool chosen) {
    chosen_ = chosen;
    // What the accessibility layer reads as the selected choice.
    setProperty("selected", chosen);
    setAccessibleDescription(chosen ? QStringLiteral("selected") : QString());
    update();
}

void RadioChoice::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    update();
}

void RadioChoice::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    update();
}

void RadioChoice::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = appearanceOf(palette());
    const QRect area = rect().adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
    const QRectF mark(area.left(), area.center().y() - markSide / 2.0 + 1, markSide, markSide);
    if (chosen_) {
        QColor accent = accentColour.resolved(appearance);
        if (!isEnabled()) {
            accent = AppColor::secondaryText.resolved(appearance);
        }
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1.25, 1.25, -1.25, -1.25));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(mark.adjusted(4, 4, -4, -4));
    } else {
        painter.setPen(QPen(AppColor::secondaryText.resolved(appearance), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area.adjusted(markSide + spacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, QRectF(rect()), 4, appearance);
    }
}

RadioGroup::RadioGroup(QWidget& owner) : QObject(&owner), owner_(owner) {}

RadioChoice* RadioGroup::add(const QString& title, const QString& identifier, QBoxLayout& layout) {
    auto* choice = new RadioChoice(title, &owner_);
    choice->setObjectName(identifier);
    choice->setAccessibleName(title);
    const std::size_t index = choices_.size();
    connect(choice, &QPushButton::clicked, this, [this, index] { pick(index); });
    choice->installEventFilter(this);
    choices_.push_back(choice);
    layout.addWidget(choice, 0, Qt::AlignLeft);
    setChosen(chosen_);
    return choice;
}

void RadioGroup::setChosen(std::optional<std::size_t> index) {
    chosen_ = index && *index < choices_.size() ? index : std::nullopt;
    const std::size_t stop = chosen_.value_or(0);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        choices_[i]->setChosen(chosen_ == i);
        // Only the group's stop takes the focus from Tab; a click still gives it.
        choices_[i]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void RadioGroup::pick(std::size_t index) {
    if (actions_->onPick) {
        actions_->onPick(index);
    }
}

bool RadioGroup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto found = std::find(choices_.begin(), choices_.end(), watched);
    if (found == choices_.end()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        return false;
    }
    const auto at = static_cast<std::ptrdiff_t>(found - choices_.begin()) + step;
    // The ends stop it, as the system's groups do; an arrow past them does nothing.
    if (at >= 0 && at < static_cast<std::ptrdiff_t>(choices_.size())) {
        RadioChoice* next = choices_[static_cast<std::size_t>(at)];
        if (next->isEnabled()) {
            // Moved by the keyboard: the ring goes with it, as with Tab.
            next->setFocus(Qt::ShortcutFocusReason);
            pick(static_cast<std::size_t>(at));
        }
    }
    return true;
}

} // namespace pellacor::app
