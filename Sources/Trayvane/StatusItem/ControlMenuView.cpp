#include "Trayvane/StatusItem/ControlMenuView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/StatusItem/ControlMenu.h"
#include "Trayvane/Theme/MenuCheckMark.h"
#include "Trayvane/Theme/NameCut.h"
#include "Trayvane/Theme/QtText.h"

#include <QAction>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace pellacor::app {

namespace {

// The widest a name, or a list of names, is shown in the menu: about sixteen
// Japanese characters, so the menu stays a menu's width.
double widestName(const QFontMetricsF& metrics) {
    return metrics.horizontalAdvance(QString(16, QChar(0x3042)));
}

// The list of a notice that names applications, as the menu shows it: as
// many names as fit whole, in their order, and how many more there are. A
// first name too long for it alone is cut in its middle, keeping what tells
// it from the others. The whole list is set in `whole` when it shows less.
QString shownList(const ControlMenuEntry& entry, const QFontMetricsF& metrics, QString& whole) {
    const double widest = widestName(metrics);
    QStringList names;
    for (const auto& name : entry.listed) {
        names.push_back(qtText(name));
    }
    const QString separator = qtText(core::localized("、"));
    const auto withMore = [](const QString& list, qsizetype more) {
        return qtText(ControlMenu::namesAndMore(list.toStdString(), static_cast<std::size_t>(more)));
    };
    const QString all = names.join(separator);
    QString list;
    for (qsizetype count = names.size(); count > 0 && list.isEmpty(); --count) {
        const QString text = withMore(names.first(count).join(separator), names.size() - count);
        if (metrics.horizontalAdvance(text) <= widest) {
            list = text;
        }
    }
    if (list.isEmpty()) {
        const QString rest = withMore(QString(), names.size() - 1);
        const double room = std::max(widest - metrics.horizontalAdvance(rest), widest / 2);
        list = withMore(cutInMiddle(names.front(), metrics, room, {}, TellingPart::of(names.front(), names)),
                        names.size() - 1);
    }
    if (list != all) {
        whole = all;
    }
    return list;
}

// The title as the menu shows it: a name in it wider than about sixteen
// Japanese characters is cut in its middle, keeping what tells it from the
// menu's other names, so a profile named up to the longest allowed keeps the
// menu a menu's width; a notice's list of names shows those that fit. A cut
// name or list is set in `whole`.
QString shownTitle(const ControlMenuEntry& entry, const QFont& font, const QStringList& names,
                   QString& whole) {
    const QFontMetricsF metrics(font);
    if (!entry.listed.empty()) {
        const QString list = shownList(entry, metrics, whole);
        return qtText(core::localized(entry.listedTitleKey, {list.toStdString()}))
            .replace(QLatin1Char('&'), QStringLiteral("&&"));
    }
    QString title = qtText(entry.title);
    const QString name = qtText(entry.shortenable);
    const double widest = widestName(metrics);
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
