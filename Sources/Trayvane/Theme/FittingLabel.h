#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <vector>

namespace pellacor::app {

// A text broken into the lines it is drawn on: between words where it can,
// inside a word where a word alone is wider than a line. With a limit on the
// lines, what does not fit is cut at the end of the last line with "…";
// `keptEnding` (a mark after a name, say) then stays whole and the text before
// it is cut instead. Each line is without the blanks at its ends.
struct FittedText {
    std::vector<QString> lines;
    bool shortened = false;
    // The lines' distance, as the tallest of them is laid out (a line of
    // Japanese in a Latin font is taller than the font says).
    double lineHeight = 0;

    // `maxLines` 0 is as many lines as the text needs.
    static FittedText fit(const QString& text, const QFont& font, double width, int maxLines,
                          const QString& keptEnding = {});
};

// A label that takes the width it is given and never asks for more, so a long
// name (an application's, a profile's, a file's) never widens a page, a panel
// or a sheet. It asks for its whole text on one line, and can be made as
// narrow as a few characters: the text then goes onto further lines up to its
// limit, and what does not fit is cut with "…". Pointing at a cut text shows
// the whole text. The text is shown as it is, never read as markup or as a
// shortcut. The label's font, alignment, colours and margins are a label's.
class FittingLabel : public QLabel {
    Q_OBJECT

public:
    // At most `maxLines` lines; 0 is as many as the text needs, so nothing is cut.
    explicit FittingLabel(int maxLines = 1, QWidget* parent = nullptr);

    // The end of the text kept whole when the text is cut.
    void setKeptEnding(const QString& ending);
    // The lines as drawn at the label's width now.
    FittedText shown() const;
    bool isShortened() const { return shown().shortened; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FittedText fitAt(int width) const;
    // The height of `fitted`'s lines, one at the least, without the margins.
    static int linesHeight(const FittedText& fitted);
    int horizontalMargins() const;
    int verticalMargins() const;

    int maxLines_;
    QString keptEnding_;
};

} // namespace pellacor::app
