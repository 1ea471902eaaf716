#include "Trayvane/StatusItem/ControlMenuView.h"

#include "Trayvane/Theme/MenuCheckMark.h"
#include "Trayvane/Theme/NameCut.h"
#include "Trayvane/Theme/QtText.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace pellacor::app {

namespace {

// The title as the menu shows it: a name in it wider than about sixteen
// Japanese characters is cut in its middle, keeping what tells it from the
// menu's other names, so a profile named up to the longest allowed keeps the
// menu a menu's width. A cut name is set in `whole`.
QString shownTitle(const ControlMenuEntry& entry, const QFont& font, const QStringList& names,
                   QString& whole) {
    QString title = qtText(entry.title);
    const QString name = qtText(entry.shortenable);
    const QFontMetricsF metrics(font);
    const double widest = metrics.horizontalAdvance(QString(16, QChar(0x3042)));
    const qsizetype at = title.indexOf(name);
    if (!name.isEmpty() && at >= 0 && metrics.horizontalAdvance(name) > widest) {
        title.replace(at, name.size(), cutInMiddle(name, metrics, widest, {}, TellingPart::of(name, names)));
        whole = name;
    }
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Every name the menu may cut, in its submenus too.
void collectNames(const std::vector<ControlMenuEntry>& entries, QStringList& names) {
    for (const auto& entry : entries) {
        if (!entry.shortenable.empty()) {
            names.push_back(qtText(entry.shortenable));
        }
        collectNames(entry.submenu, names);
    }
}

// A cut name shows whole while its entry is highlighted, by the keys as by
// the pointer.
void showWholeWhileHighlighted(QMenu& menu) {
    QObject::connect(&menu, &QMenu::hovered, &menu, [&menu](QAction* action) {
        // Once the menu has moved its highlight, which takes any tip away.
        QTimer::singleShot(0, &menu, [&menu, action = QPointer<QAction>(action)] {
            if (action && menu.isVisible() && menu.activeAction() == action && !action->toolTip().isEmpty() &&
                action->toolTip() != action->text()) {
                QToolTip::showText(menu.mapToGlobal(menu.actionGeometry(action).bottomLeft()),
                                   action->toolTip(), &menu);
            }
        });
    });
}

void add(QMenu& menu, const std::vector<ControlMenuEntry>& entries, const QStringList& names,
         const ControlMenuView::Chosen& chosen) {
    for (const auto& entry : entries) {
        if (entry.isSeparator) {
            menu.addSeparator();
            continue;
        }
        QString whole;
        const QString title = shownTitle(entry, menu.font(), names, whole);
        if (!entry.submenu.empty()) {
            QMenu* submenu = menu.addMenu(title);
            submenu->setFont(menu.font());
            // The active profile is marked with a check alone, as in a pop-up.
            MenuCheckMark::apply(*submenu);
            submenu->setToolTipsVisible(true);
            // The whole name, where the title shows it cut.
            submenu->menuAction()->setToolTip(whole);
            showWholeWhileHighlighted(*submenu);
            add(*submenu, entry.submenu, names, chosen);
            continue;
        }
        QAction* action = menu.addAction(title);
        action->setToolTip(whole);
        action->setEnabled(entry.isEnabled());
        if (entry.isChecked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!entry.keyEquivalent.empty()) {
            // The system's Command key is Control here.
            action->setShortcut(
                QKeySequence(QStringLiteral("Ctrl+") + qtText(entry.keyEquivalent).toUpper()));
        }
        QObject::connect(action, &QAction::triggered, action, [chosen, entry] {
            if (chosen) {
                chosen(entry);
            }
        });
    }
}

} // namespace

void ControlMenuView::populate(QMenu& menu, const std::vector<ControlMenuEntry>& entries,
                               const Chosen& chosen) {
    menu.clear();
    // The submenus of the last opening are children of the menu, not its actions.
    for (QMenu* old : menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    // Only an entry given a tip shows one: the whole name of a cut one.
    menu.setToolTipsVisible(true);
    QStringList names;
    collectNames(entries, names);
    add(menu, entries, names, chosen);
}

} // namespace pellacor::app
