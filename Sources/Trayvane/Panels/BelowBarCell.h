#pragma once

#include "MenuBarCore/Planning/BelowBarEntry.h"
#include "Trayvane/Theme/FittingLabel.h"

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <optional>
#include <vector>

namespace pellacor::app {

// One cell of the below-bar panel: the application's icon (a rounded
// placeholder until it arrives) over its label, wrapped onto a second line
// when it is long, and cut in the middle of that line with "…" when it is
// longer still, keeping what tells it from the panel's other labels and its
// ordinal, which never stands alone on a line; pointing at a cut label shows
// the whole. Every label of a panel is set in one font (`labelFont`). Filled
// while the pointer is over it, more strongly while pressed. A left click is
// its button action; right clicks are the view's.
class BelowBarCell final : public QAbstractButton {
    Q_OBJECT

public:
    // The fills: pressed, hovered.
    static constexpr double pressedOpacity = 0.35;
    static constexpr double hoverOpacity = 0.15;
    static constexpr double cornerRadius = 8;
    // The label's lines, narrower than the cell by a margin on either side.
    static constexpr double labelWidth = 98;
    // The least font size a panel with a long word is made smaller to.
    static constexpr int smallestLabelSize = 12;
    // The most lines a label takes.
    static constexpr int maxLabelLines = 2;

    // A label and the ordinal after it, as the cell is given them.
    struct LabelText {
        QString text;
        QString keptEnding;
    };
    // The font of all the labels of one panel: the body font, or where a
    // word of one of them (with the number after it) is wider than a line,
    // a little smaller for all of them alike, so the word keeps whole; never
    // below the smallest size, past which such a word breaks.
    static QFont labelFont(const std::vector<LabelText>& labels);

    BelowBarCell(core::BelowBarEntry entry, const QString& label, const QFont& font, TellingPart telling,
                 QWidget* parent = nullptr);
    ~BelowBarCell() override;

    const core::BelowBarEntry& entry() const { return entry_; }
    void setIcon(std::optional<QImage> icon);
    bool hasIcon() const { return icon_.has_value(); }
    bool isHovering() const { return hovering_; }

    // The label's height when wrapped to the cell's width.
    double labelHeight() const { return label_.height; }
    // The label's lines as drawn, and whether it is cut, so that pointing
    // at it shows it whole.
    const std::vector<QString>& shownLines() const { return label_.lines.lines; }
    bool isLabelShortened() const { return label_.lines.shortened; }
    QFont labelFont() const { return label_.font; }
    // The label's lines as wrapped in a panel of its own, each without the
    // blanks at its ends; `keptEnding` (the ordinal) stays whole when the
    // label is cut.
    static std::vector<QString> labelLines(const QString& label, const QString& keptEnding = {});

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The label, laid out once: a cell's text and font never change, and
    // laying it out again picks its size anew, word by word.
    struct Label {
        QFont font;
        FittedText lines;
        double height = 0;
    };
    static Label layOut(const QString& text, const QString& keptEnding, const QFont& font,
                        TellingPart telling);

    core::BelowBarEntry entry_;
    Label label_;
    std::optional<QImage> icon_;
    bool hovering_ = false;
};

} // namespace pellacor::app
