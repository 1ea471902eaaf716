#pragma once

#include "Trayvane/Theme/NameCut.h"

#include <QFont>
#include <QLabel>
#include <QString>
#include <vector>

namespace pellacor::app {

// A text broken into the lines it is drawn on: between words where it can,
// inside a word where a word alone is wider than a line. With a limit on the
// lines, what does not fit is cut in the middle of the last line with "…"
// (`cutInMiddle`: the text's end stays, and so does `telling`, the part that
// tells a name from the others shown with it); `keptEnding` (a mark or a
// number after a name) then stays whole, and a number after a blank never
// stands alone on a line: it goes with the word before it. Each line is
// without the blanks at its ends.
struct FittedText {
    std::vector<QString> lines;
    bool shortened = false;
    // The lines' distance, as the tallest of them is laid out (a line of
    // Japanese in a Latin font is taller than the font says).
    double lineHeight = 0;

    // `maxLines` 0 is as many lines as the text needs.
    static FittedText fit(const QString& text, const QFont& font, double width, int maxLines,
                          const QString& keptEnding = {}, TellingPart telling = {});
};

// A label that takes the width it is given and never asks for more, so a long
// name (an application's, a profile's, a file's) never widens a page, a panel
// or a sheet. It asks for its whole text on one line, and can be made as
// narrow as a few characters: the text then goes onto further lines up to its
// limit, and what does not fit is cut in its middle with "…". Pointing at a
// cut text shows the whole text, and so does the keyboard reaching a control
// the label names (`showWholeOnFocusOf`). The text is shown as it is, never
// read as markup or as a shortcut. The label's font, alignment, colours and
// margins are a label's.
class FittingLabel : public QLabel {
    Q_OBJECT

public:
    // At most `maxLines` lines; 0 is as many as the text needs, so nothing is cut.
    explicit FittingLabel(int maxLines = 1, QWidget* parent = nullptr);

    // The end of the text kept whole when the text is cut.
    void setKeptEnding(const QString& ending);
    // What tells the text from the names shown with it, kept in sight when cut.
    void setTellingPart(TellingPart part);
    // While `control` has the keyboard's focus, reached by the keyboard, a
    // cut text shows whole beside the label, as pointing at it does.
    void showWholeOnFocusOf(QWidget& control);
    // The lines as drawn at the label's width now.
    FittedText shown() const;
    bool isShortened() const { return shown().shortened; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FittedText fitAt(int width) const;
    // The height of `fitted`'s lines, one at the least, without the margins.
    static int linesHeight(const FittedText& fitted);
    int horizontalMargins() const;
    int verticalMargins() const;

    // Shows the whole text under the label while it is cut.
    void showWhole();

    int maxLines_;
    QString keptEnding_;
    TellingPart telling_;
};

} // namespace pellacor::app
