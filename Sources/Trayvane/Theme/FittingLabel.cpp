#include "Trayvane/Theme/FittingLabel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace pellacor::app {

namespace {

// What a cut text keeps at the least: about three characters.
const QString fewest = QStringLiteral("あああ…");

} // namespace

FittedText FittedText::fit(const QString& text, const QFont& font, double width, int maxLines,
                           const QString& keptEnding, TellingPart telling) {
    FittedText result;
    const double lineWidth = std::max(width, 1.0);
    // A number after a blank goes onto a line with the word before it: the
    // blank is laid out as one that does not break.
    QString laidOut = text;
    if (keptEnding.startsWith(QLatin1Char(' ')) && text.size() > keptEnding.size() &&
        text.endsWith(keptEnding)) {
        laidOut[text.size() - keptEnding.size()] = QChar(QChar::Nbsp);
    }
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        result.lineHeight = std::max(result.lineHeight, line.height());
        const qsizetype start = line.textStart();
        const qsizetype end = start + line.textLength();
        const bool last = maxLines > 0 && static_cast<int>(result.lines.size()) + 1 == maxLines;
        if (last && !text.mid(end).trimmed().isEmpty()) {
            QString rest = text.mid(start);
            qsizetype from = start;
            while (!rest.isEmpty() && rest.front().isSpace()) {
                rest.remove(0, 1);
                ++from;
            }
            rest = rest.trimmed();
            result.lines.push_back(
                cutInMiddle(rest, QFontMetricsF(font), lineWidth, keptEnding, telling.shifted(-from)));
            result.shortened = result.lines.back() != rest;
            break;
        }
        result.lines.push_back(text.mid(start, end - start).trimmed());
    }
    layout.endLayout();
    if (result.lineHeight == 0) {
        result.lineHeight = QFontMetricsF(font).lineSpacing();
    }
    return result;
}

FittingLabel::FittingLabel(int maxLines, QWidget* parent) : QLabel(parent), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(maxLines != 1);
    setSizePolicy(policy);
}

void FittingLabel::setKeptEnding(const QString& ending) {
    if (keptEnding_ != ending) {
        keptEnding_ = ending;
        update();
    }
}

void FittingLabel::setTellingPart(TellingPart part) {
    if (!(telling_ == part)) {
        telling_ = part;
        update();
    }
}

void FittingLabel::showWholeOnFocusOf(QWidget& control) {
    control.installEventFilter(this);
}

void FittingLabel::showWhole() {
    if (isVisible() && isShortened()) {
        QToolTip::showText(mapToGlobal(QPoint(0, height())), text(), this);
    }
}

bool FittingLabel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::PopupFocusReason &&
            reason != Qt::ActiveWindowFocusReason) {
            // After the focus has moved: a tip goes as the focus moves.
            QPointer<QWidget> control = qobject_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, control] {
                if (control && control->hasFocus()) {
                    showWhole();
                }
            });
        }
    } else if (event->type() == QEvent::FocusOut && QToolTip::isVisible() && QToolTip::text() == text()) {
        QToolTip::hideText();
    }
    return QLabel::eventFilter(watched, event);
}

int FittingLabel::horizontalMargins() const {
    return width() - contentsRect().width() + 2 * margin();
}

int FittingLabel::verticalMargins() const {
    return height() - contentsRect().height() + 2 * margin();
}

FittedText FittingLabel::fitAt(int width) const {
    return FittedText::fit(text(), font(), width - horizontalMargins(), maxLines_, keptEnding_, telling_);
}

FittedText FittingLabel::shown() const {
    return fitAt(width());
}

int FittingLabel::linesHeight(const FittedText& fitted) {
    const auto count = std::max<std::size_t>(1, fitted.lines.size());
    return static_cast<int>(std::ceil(static_cast<double>(count) * fitted.lineHeight));
}

QSize FittingLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int whole = static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
    if (maxLines_ == 1) {
        return {whole + horizontalMargins(), heightForWidth(whole + horizontalMargins())};
    }
    // A wrapping text asks for a moderate width, as a wrapping label does, and
    // for the height of its lines there: a layout that places it by its wish
    // (one aligned to its top, as a sheet's) then gives it height enough for
    // any wider place.
    const int widest = std::min(whole, static_cast<int>(std::ceil(metrics.averageCharWidth() * 80)));
    int width = widest;
    const auto linesAt = [this](int at) {
        return FittedText::fit(text(), font(), at, maxLines_, keptEnding_, telling_).lines.size();
    };
    if (linesAt(width) < 4 && whole > widest / 2) {
        width = widest / 2;
    }
    if (linesAt(width) < 2 && whole > widest / 4) {
        width = widest / 4;
    }
    return {width + horizontalMargins(), heightForWidth(width + horizontalMargins())};
}

QSize FittingLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    const double least = std::min(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(fewest));
    const int width = static_cast<int>(std::ceil(least)) + horizontalMargins();
    // One line high: a wrapping label's height follows its width.
    return {width, linesHeight(FittedText::fit(text(), font(), QWIDGETSIZE_MAX, 1)) + verticalMargins()};
}

bool FittingLabel::hasHeightForWidth() const {
    return maxLines_ != 1;
}

int FittingLabel::heightForWidth(int width) const {
    return linesHeight(fitAt(width)) + verticalMargins();
}

bool FittingLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (isShortened()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void FittingLabel::paintEvent(QPaintEvent*) {
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const FittedText fitted = FittedText::fit(text(), font(), area.width(), maxLines_, keptEnding_, telling_);
    const int count = static_cast<int>(fitted.lines.size());
    const int total = count == 0 ? 0 : linesHeight(fitted);
    int top = area.top();
    if (alignment() & Qt::AlignBottom) {
        top = area.bottom() + 1 - total;
    } else if (alignment() & Qt::AlignVCenter) {
        top = area.top() + (area.height() - total) / 2;
    }
    QPainter painter(this);
    const Qt::Alignment across = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    for (int i = 0; i < count; ++i) {
        const QRect line =
            QRectF(area.left(), top + i * fitted.lineHeight, area.width(), fitted.lineHeight).toAlignedRect();
        style()->drawItemText(&painter, line, static_cast<int>(across), palette(), isEnabled(),
                              fitted.lines[static_cast<std::size_t>(i)], foregroundRole());
    }
}

} // namespace pellacor::app
