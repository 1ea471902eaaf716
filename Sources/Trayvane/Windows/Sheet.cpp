#include "Trayvane/Windows/Sheet.h"

#include "MenuBarCore/Support/Localized.h"
#include "Trayvane/Theme/AppButton.h"
#include "Trayvane/Theme/AppColor.h"
#include "Trayvane/Theme/AppFont.h"
#include "Trayvane/Theme/FittingLabel.h"
#include "Trayvane/Theme/QtText.h"
#include "Trayvane/Theme/ThemeViews.h"
#include "Trayvane/Theme/WindowEdge.h"
#include "Trayvane/Windows/KeyboardReturn.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pellacor::app {

void returnFocusOnClose(QDialog& sheet) {
    KeyboardReturn::follow(sheet);
}

std::function<void()> frontAndDismissal(QDialog& dialog) {
    dialog.raise();
    dialog.activateWindow();
    KeyboardReturn::showRing(dialog);
    return [panel = QPointer<QDialog>(&dialog)] {
        if (panel) {
            QObject::disconnect(panel, &QDialog::finished, nullptr, nullptr);
            panel->close();
        }
    };
}

Sheet::Sheet(const char* identifier, int width, QWidget* parent) : QDialog(parent), width_(width) {
    setObjectName(identifier);
    setWindowModality(Qt::WindowModal);
    setFont(AppFont::body());
    // Over a window of its own colour it shows where it ends, with or
    // without a window manager.
    WindowEdge::of(*this);
}

void Sheet::open() {
    returnFocusOnClose(*this);
    // A sheet that chose no control for the keyboard starts at its first
    // stop in reading order, as a person reads it, rather than at the
    // default button that closes it.
    if (focusWidget() == nullptr) {
        for (QWidget* next = nextInFocusChain(); next != this; next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled() && next->isVisibleTo(this)) {
                next->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    QDialog::open();
    // Once shown: showing it anew starts it without the ring.
    KeyboardReturn::showRing(*this);
}

QVBoxLayout* Sheet::makeStack(int spacing) {
    stack_ = new QVBoxLayout(this);
    stack_->setSpacing(spacing);
    stack_->setContentsMargins(padding, padding, padding, padding);
    stack_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return stack_;
}

void Sheet::fitHeight() {
    layout()->invalidate();
    layout()->activate();
    // Without a wrapping text the height does not depend on the width.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width_)
                                                     : layout()->totalSizeHint().height();
    setFixedSize(width_, height);
}

AppButton* Sheet::addButtons(const QString& cancelName, const std::string& confirmText,
                             const QString& confirmName, bool confirmIsDefault) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = appButton(qtText(core::localized("キャンセル")), false, this);
    cancel->setObjectName(cancelName);
    auto* confirm = appButton(qtText(confirmText), confirmIsDefault, this);
    confirm->setObjectName(confirmName);
    cancel->setAutoDefault(false);
    confirm->setAutoDefault(false);
    confirm->setDefault(confirmIsDefault);
    buttons->addWidget(cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(confirm, 0, Qt::AlignVCenter);
    stack_->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return confirm;
}

void Sheet::addProblemText(const QString& name) {
    // It may name an application: a long name goes on over the next line,
    // broken inside a word where it must, never past the sheet's edge.
    problemText_ = new FittingLabel(0, this);
    problemText_->setObjectName(name);
    appSecondaryFont(*problemText_);
    problemText_->hide();
    stack_->addWidget(problemText_);
}

void Sheet::showProblem(const std::string& problem) {
    appTextColour(*problemText_, AppColor::errorText);
    problemText_->setText(qtText(problem));
    problemText_->show();
    fitHeight();
}

void Sheet::hideProblem() {
    problemText_->hide();
    fitHeight();
}

} // namespace pellacor::app
