#pragma once

#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <vector>

namespace pellacor::app {

// A settings page that scrolls up and down but never sideways, at least as
// wide as the settings window allows, over a content widget named
// "<identifier>:page" in the body font. Returns the content's column; the
// page puts its content in it, then gives the column's widget to the area.
// The area itself is no stop of the keyboard, which would show nothing
// there: Tab goes from control to control, and the page scrolls to show
// the one it reaches.
QVBoxLayout* settingsPageColumn(QScrollArea& area, const QString& identifier);

// Scrolls the page to show the control that takes the keyboard, wherever the
// keyboard comes from (the window's help button too, which is outside the
// page); Qt's own scroll area follows only a Tab from inside it.
void scrollToFocus(QScrollArea& area);

// The controls under `content` that Tab reaches, in the order a person reads
// them: the order of its layouts, from the top, each row from the left.
std::vector<QWidget*> readingOrder(QWidget& content);
// Makes Tab go through the controls under `content` in reading order. A
// page whose rows are made, moved or remade as its model changes calls it
// after every change, since Tab would otherwise follow the order in which
// the rows' controls were made.
void followReadingOrder(QWidget& content);

} // namespace pellacor::app
