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
// when it is long, and cut with "…" at the end of that line when it is longer
// still (its ordinal kept); pointing at a cut label shows the whole. Filled while the pointer is
// over it, more strongly while pressed. A left click is its button action;
// right clicks are the view's.
class BelowBarCell final : public QAbstractButton {
    Q_OBJECT

public:
    // The fills: pressed, hovered.
    static constexpr double pressedOpacity = 0.35;
    static constexpr double hoverOpacity = 0.15;
    static constexpr double cornerRadius = 8;
    // The label's lines, narrower than the cell by a margin on either side.
    static constexpr double labelWidth = 98;
    // The least font size a label with a long word is made smaller to.
    static constexpr int smallestLabelSize = 12;
    // The most lines a label takes.
    static constexpr int maxLabelLines = 2;

    BelowBarCell(core::BelowBarEntry entry, const QString& label, QWidget* parent = nullptr);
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
    // The label's lines as wrapped, each without the blanks at its ends;
    // `keptEnding` (the ordinal) stays whole when the label is cut.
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
    static Label layOut(const QString& text, const QString& keptEnding);

    core::BelowBarEntry entry_;
    Label label_;
    std::optional<QImage> icon_;
    bool hovering_ = false;
};

} // namespace pellacor::app
