#pragma once

#include "Trayvane/Common/HandedOnce.h"

#include <QObject>
#include <QPushButton>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;

namespace pellacor::app {

// One radio choice: a ring, around a dot when it is the chosen one, and its
// title beside it, on the ground of what it stands on. Its colours are worked
// out as it paints (the ring and dot in the theme's, the title in the
// palette's), so a change of appearance reaches it; it carries no style sheet,
// which would keep the colours of the appearance it was made in. The keyboard's
// ring goes around the whole choice inside its own rectangle, clear of the mark
// and the title, so nothing around it cuts it off. Made by `RadioGroup`.
class RadioChoice final : public QPushButton {
public:
    static constexpr int markSide = 16;
    static constexpr int spacing = 8;
    // Between the edge and the mark or title: the keyboard's ring and the gap inside it.
    static constexpr int ringRoom = 5;

    RadioChoice(const QString& title, QWidget* parent);

    bool isChosen() const { return chosen_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class RadioGroup;
    void setChosen(bool chosen);

    bool chosen_ = false;
};

// A set of radio choices stacked one under the other, as the system has them
// for the keyboard: the group is one stop of Tab (the chosen choice, or the
// first while none is), and the arrow keys move within it, each step picking
// the choice it lands on. A click, Space or an arrow only tells `onPick`; the
// mark moves when the owner says which choice is chosen (`setChosen`). Main
// thread only; it belongs to the widget it was made for.
class RadioGroup final : public QObject {
public:
    explicit RadioGroup(QWidget& owner);

    // A new choice at the end, its accessibility identifier `identifier`,
    // added to `layout`.
    RadioChoice* add(const QString& title, const QString& identifier, QBoxLayout& layout);
    const std::vector<RadioChoice*>& choices() const { return choices_; }

    // Marks the choice at `index` (nothing for none) and makes it the group's stop of Tab.
    void setChosen(std::optional<std::size_t> index);
    std::optional<std::size_t> chosen() const { return chosen_; }

    // What the group reports, handed over once by `setActions`.
    struct Actions {
        // The choice the person picked, by its index.
        std::function<void(std::size_t index)> onPick{};
    };
    void setActions(Actions actions) { actions_.take(std::move(actions)); }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(std::size_t index);

    QWidget& owner_;
    std::vector<RadioChoice*> choices_;
    std::optional<std::size_t> chosen_;
    HandedOnce<Actions> actions_{"RadioGroup"};
};

} // namespace pellacor::app
