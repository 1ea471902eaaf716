#include "Trayvane/Settings/NewItemPlacement.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Common/SectionText.h"
#include "Trayvane/Panels/PanelColor.h"
#include "Trayvane/Settings/SectionsModel.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/AppearanceFollower.h"
#include "Trayvane/Theme/FocusRing.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace pellacor::app {

using core::localized;

namespace {

// A filled ring for the chosen section, a plain circle for the others.
QIcon mark(bool chosen) {
    constexpr double ratio = 2;
    QPixmap picture(static_cast<int>(16 * ratio), static_cast<int>(16 * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    if (chosen) {
        const QColor accent = PanelColor::controlAccent.resolved();
        painter.setPen(QPen(accent, 1.5));
        painter.drawEllipse(QRectF(1.25, 1.25, 13.5, 13.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(4, 4, 8, 8));
    } else {
        painter.setPen(QPen(AppColor::secondaryText.resolved(), 1.2));
        painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    }
    return QIcon(picture);
}

// One choice: its mark and the section's title, 8 apart, on the page's own
// ground, without a button's bevel. Drawn here rather than through a style
// sheet, which would fix the title's colour in the appearance it was made in.
class Choice final : public QPushButton {
public:
    static constexpr int spacing = 8;
    static constexpr int markSide = 16;
    static constexpr int verticalPadding = 2;
    // The keyboard's ring, just outside the choice, which stays in line with the text.
    static constexpr int ringOutset = 3;
    static constexpr double ringRadius = 3;

    Choice(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setFont(AppFont::body());
        setAutoDefault(false);
        setCursor(Qt::PointingHandCursor);
        setIconSize(QSize(markSide, markSide));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        FocusRing::attach(*this, ringRadius, ringOutset);
    }

    QSize sizeHint() const override {
        const QSize title = fontMetrics().size(Qt::TextShowMnemonic, text());
        return {markSide + spacing + title.width(), std::max(markSide, title.height()) + 2 * verticalPadding};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = rect().adjusted(0, verticalPadding, 0, -verticalPadding);
        icon().paint(&painter, QRect(area.left(), area.center().y() - markSide / 2 + 1, markSide, markSide));
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(area.adjusted(markSide + spacing, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
};

} // namespace

NewItemPlacement::NewItemPlacement(SectionsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName("sections:newItem");
    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(qtText(localized("新しいアイコンの置き場所")), this);
    appHeading(*heading);
    auto* explanation =
        new QLabel(qtText(localized("初めて見るアプリのアイコンを、どの置き場所に入れるかを選びます。"
                                    "もう並んでいるアプリは動きません。")),
                   this);
    explanation->setWordWrap(true);
    appSecondary(*explanation);
    stack->addWidget(heading);
    stack->addWidget(explanation);
    for (std::size_t i = 0; i < core::allSections.size(); ++i) {
        const core::Section section = core::allSections[i];
        auto* button = new Choice(qtTitle(SectionText::title(section)), this);
        button->setObjectName(qtText("newItem:" + std::string(core::rawValue(section))));
        // Picking the chosen section again is asked too; the model ignores it.
        connect(button, &QPushButton::clicked, this, [this, section] { model_.setNewItemSection(section); });
        choices_[i] = button;
        stack->addWidget(button);
    }
    changes_ = model_.observers.observe([this](SectionsModel::Property property) {
        if (property == SectionsModel::Property::profile) {
            showChoice();
        }
    });
    // The marks are drawn in theme colours and follow the appearance.
    AppearanceFollower::follow(*this, QStringLiteral("marks"), [this](QWidget&) {
        shown_ = false;
        showChoice();
    });
}

QPushButton& NewItemPlacement::choice(core::Section section) const {
    for (std::size_t i = 0; i < core::allSections.size(); ++i) {
        if (core::allSections[i] == section) {
            return *choices_[i];
        }
    }
    return *choices_[0];
}

void NewItemPlacement::showChoice() {
    const core::Section chosen = model_.profile().newItemSection;
    if (shown_ && chosen == chosen_) {
        return;
    }
    chosen_ = chosen;
    shown_ = true;
    for (std::size_t i = 0; i < core::allSections.size(); ++i) {
        const bool isChosen = core::allSections[i] == chosen;
        choices_[i]->setIcon(mark(isChosen));
        // What the accessibility layer reads as the selected choice.
        choices_[i]->setProperty("selected", isChosen);
        choices_[i]->setAccessibleDescription(isChosen ? QStringLiteral("selected") : QString());
    }
}

} // namespace pellacor::app
