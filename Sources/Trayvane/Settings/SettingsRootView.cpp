#include "Trayvane/Settings/SettingsRootView.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Settings/GeneralModel.h"
#include "Trayvane/Settings/GeneralSettingsView.h"
#include "Trayvane/Settings/RulesSettingsView.h"
#include "Trayvane/Settings/SectionsSettingsView.h"
#include "Trayvane/Settings/SettingsDivider.h"
#include "Trayvane/Settings/SettingsNavigation.h"
#include "Trayvane/Settings/SettingsTab.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/FocusRing.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

namespace pellacor::app {

SettingsRootView::SettingsRootView(SectionsModel& sections, ProfilesModel& profiles, RulesModel& rules,
                                   GeneralModel& general, SettingsNavigation& navigation,
                                   PageServices services, QWidget* parent)
    : QWidget(parent), sections_(sections), profiles_(profiles), rules_(rules), general_(general),
      navigation_(navigation), services_(std::move(services)) {
    setObjectName(QStringLiteral("settings:root"));
    setMinimumSize(minimumWidth, minimumHeight);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 20, 8);
    bar->setSpacing(6);
    for (const Page page : allSettingsPages) {
        auto* tab = new SettingsTab(page, this);
        tabs_.at(static_cast<std::size_t>(page)) = tab;
        bar->addWidget(tab, 0, Qt::AlignVCenter);
        connect(tab, &QAbstractButton::clicked, this, [this, page] { choosePage(page, false); });
        // Anywhere in the window, whichever control has the focus.
        auto* shortcut =
            new QShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + (shortcutKey(page) - '0'))), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, page] { choosePage(page, true); });
    }
    bar->addStretch(1);
    help_ = appButton(qtTitle(core::localized("ヘルプ")), false, this);
    help_->setObjectName(QStringLiteral("settings:help"));
    connect(help_, &QAbstractButton::clicked, this, [this] {
        if (general_.actions().onOpenHelp) {
            general_.actions().onOpenHelp();
        }
    });
    bar->addWidget(help_, 0, Qt::AlignVCenter);
    column->addLayout(bar);

    column->addWidget(settingsDivider(this, QStringLiteral("settings:divider")));

    panes_ = new QStackedWidget(this);
    column->addWidget(panes_, 1);

    pageChanges_ = navigation_.observers.observe([this] { showPage(); });
    showPage();
}

SettingsRootView::~SettingsRootView() = default;

SettingsTab& SettingsRootView::tab(Page page) const {
    return *tabs_.at(static_cast<std::size_t>(page));
}

QWidget* SettingsRootView::currentPane() const {
    return panes_->currentWidget();
}

void SettingsRootView::choosePage(Page page, bool byKeys) {
    QWidget* before = window()->focusWidget();
    navigation_.setPage(page);
    QWidget* after = window()->focusWidget();
    if (after == nullptr || after == before) {
        return;
    }
    // The keyboard went along to the page: its ring follows the keys, not
    // the mouse, so a click on a tab leaves the control it lands on plain,
    // as a click on a control would, until the next Tab.
    window()->setAttribute(Qt::WA_KeyboardFocusChange, byKeys);
    FocusRing::redraw(*window());
}

void SettingsRootView::showPage() {
    const Page shown = navigation_.page();
    for (const Page page : allSettingsPages) {
        tab(page).setSelected(page == shown);
    }
    QWidget* current = pane(shown);
    panes_->setCurrentWidget(current);
    // The keyboard that was on the page before goes to the new page's
    // control that had it last, else its first; a page without a control
    // that takes it (the rules with a single profile) would hold it where no
    // ring shows, so it goes to the window's first stop, "ヘルプ".
    QWidget* focus = window()->focusWidget();
    const auto isStop = [](const QWidget& widget) {
        return (widget.focusPolicy() & Qt::TabFocus) != 0 && widget.isVisible() && widget.isEnabled();
    };
    if (focus == nullptr || !panes_->isAncestorOf(focus) || isStop(*focus)) {
        return;
    }
    QWidget* stop = help_;
    for (QWidget* next = current->nextInFocusChain(); next != current; next = next->nextInFocusChain()) {
        if (current->isAncestorOf(next) && isStop(*next)) {
            stop = next;
            break;
        }
    }
    stop->setFocus(Qt::OtherFocusReason);
}

QWidget* SettingsRootView::pane(Page page) {
    switch (page) {
    case Page::sections:
        if (sectionsPage_ == nullptr) {
            sectionsPage_ =
                new SectionsSettingsView(sections_, profiles_, services_.icons, services_.name, panes_);
            panes_->addWidget(sectionsPage_);
        }
        return sectionsPage_;
    case Page::general:
        if (generalPage_ == nullptr) {
            generalPage_ = new GeneralSettingsView(general_, panes_);
            panes_->addWidget(generalPage_);
        }
        return generalPage_;
    case Page::rules:
        if (rulesPage_ == nullptr) {
            rulesPage_ = new RulesSettingsView(rules_, services_.icons, panes_);
            panes_->addWidget(rulesPage_);
        }
        return rulesPage_;
    }
    return nullptr;
}

} // namespace pellacor::app
