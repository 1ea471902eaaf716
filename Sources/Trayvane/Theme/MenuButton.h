#pragma once

#include <QPushButton>

namespace pellacor::app {

// A button that opens a menu of choices, at its natural size: its label, the
// menu's arrow and the bevel around them, without the style's wider floor for
// push buttons. The style draws the arrow inside the button's right edge and
// centres the label in the rest; without room of its own the arrow would cover
// the label's last character, so the button asks for the arrow's width twice.
//
// A button that shortens its text may be made narrower than that, down to a
// few characters: the text is then cut in its middle with "…", keeping what
// tells it from the menu's other choices, and pointing at the button, or
// the keyboard reaching it, shows the whole text.
//
// Its menu lists in the button's font and opens with its current entry
// highlighted, as a pop-up does: the checked one, else the one the button
// names; a menu of commands (no entry is current) opens on its first entry.
// The arrow keys then go on from there.
class MenuButton final : public QPushButton {
    Q_OBJECT

public:
    MenuButton(const QString& text, const QString& identifier, QWidget* parent);

    void setShortensText(bool shortens);
    // The text as drawn: the whole text, or its shortened form while the
    // button is narrower than its text needs.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The entry the menu opens on, among those that can be chosen; nothing
    // when it has none.
    QAction* currentEntry() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The width of a text as the button draws it (a doubled "&" shows as one).
    int textWidth(const QString& text) const;
    // The button's natural width beside the text's.
    int chromeWidth() const;

    bool shortensText_ = false;
};

} // namespace pellacor::app
