/*
 * Shows search results as one widget sized for all of them, but makes a row's widget only when
 * `reveal` finds it inside a visible height range. `setResults` drops the rows already made,
 * stores the results, their labels and the parts that tell them apart, and sets the height.
 * `reveal` then creates `SearchRow`s and keeps them in `rows_` by result index. Changes to the
 * selection, the widget's width and arriving icons reach only rows already made.
 */
#include "Trayvane/Panels/SearchRows.h"

#include "Trayvane/Common/SectionText.h"
#include "Trayvane/Panels/BelowBarModel.h"
#include "Trayvane/Panels/SearchRow.h"
#include "Trayvane/Theme/QtText.h"

#include <QToolTip>
#include <algorithm>

namespace pellacor::app {

SearchRows::SearchRows(std::shared_ptr<IconStore> icons, Label label, QWidget* parent)
    : QWidget(parent), icons_(std::move(icons)), label_(std::move(label)) {
    setObjectName("search:rows");
    setAttribute(Qt::WA_TranslucentBackground);
    if (icons_) {
        // Later icons reach the made rows through `iconArrived`.
        iconArrivals_ = icons_->observe([this](const std::string& bundleID) { iconArrived(bundleID); });
    }
    // An empty list is 12 points tall: its padding alone.
    setFixedHeight(2 * padding);
}

void SearchRows::setResults(std::vector<core::SearchCandidate> results, int selection) {
    clear();
    results_ = std::move(results);
    selection_ = selection;
    labels_.clear();
    QStringList labels;
    for (const auto& candidate : results_) {
        // Without a `Label` function, the bundle ID is the label.
        labels_.push_back(label_ ? label_(candidate) : qtText(candidate.entry.bundleID));
        // Told apart by their names: the numbers are always shown.
        labels.push_back(labels_.back().chopped(
            static_cast<qsizetype>(BelowBarModel::ordinalMark(candidate.entry).size())));
    }
    // `telling_`, `labels_` and `results_` stay index-aligned; `reveal` reads all three by the
    // same index.
    telling_ = TellingPart::among(labels);
    const auto count = static_cast<int>(results_.size());
    // For example, three results give 12 + 3 × rowHeight + 4: there is spacing only between rows.
    setFixedHeight(count == 0 ? 2 * padding
                              : 2 * padding + count * SearchRow::rowHeight + (count - 1) * spacing);
}

void SearchRows::clear() {
    // A whole label shown for the keyboard's selection goes with its row.
    if (QToolTip::isVisible() &&
        std::find(labels_.begin(), labels_.end(), QToolTip::text()) != labels_.end()) {
        QToolTip::hideText();
    }
    for (const auto& [index, row] : rows_) {
        // Taken out at once, deleted later: it may be the one whose click is running.
        row->hide();
        row->setParent(nullptr);
        // The row's clicked signal may still be running, so the widget is only scheduled for
        // deletion.
        row->deleteLater();
    }
    rows_.clear();
}

void SearchRows::setSelection(int selection) {
    selection_ = selection;
    for (const auto& [index, row] : rows_) {
        row->setSelected(static_cast<int>(index) == selection_);
    }
}

QRect SearchRows::rowRect(std::size_t index) const {
    const int top = padding + static_cast<int>(index) * (SearchRow::rowHeight + spacing);
    // Clamped so a widget narrower than its padding gives width 0, not a negative one.
    return {padding, top, std::max(0, width() - 2 * padding), SearchRow::rowHeight};
}

SearchRow* SearchRows::row(std::size_t index) const {
    const auto found = rows_.find(index);
    return found == rows_.end() ? nullptr : found->second;
}

void SearchRows::reveal(int top, int bottom) {
    if (results_.empty() || bottom <= top) {
        return;
    }
    const int pitch = SearchRow::rowHeight + spacing;
    // Subtracting one row height makes the estimate round down, so a row cut by `top` is included.
    // A negative quotient truncates toward zero and is clamped to 0.
    const auto first = static_cast<std::size_t>(std::max(0, (top - padding - SearchRow::rowHeight) / pitch));
    for (std::size_t index = first; index < results_.size(); ++index) {
        const QRect frame = rowRect(index);
        // Rows lie in index order, so the first one starting at or past `bottom` ends the scan.
        if (frame.top() >= bottom) {
            break;
        }
        if (frame.bottom() < top || rows_.contains(index)) {
            continue;
        }
        const core::SearchCandidate& candidate = results_[index];
        auto* made = new SearchRow(candidate, labels_[index], qtText(SectionText::title(candidate.section)),
                                   telling_[index], this);
        made->setGeometry(frame);
        made->setSelected(static_cast<int>(index) == selection_);
        made->setIcon(icons_ ? icons_->image(candidate.entry.bundleID) : std::nullopt);
        // The candidate is captured by value, so the handler never reads `results_` by index.
        connect(made, &QAbstractButton::clicked, this, [this, candidate] {
            if (actions_->onClick) {
                actions_->onClick(candidate);
            }
        });
        made->show();
        rows_.emplace(index, made);
    }
}

void SearchRows::showSelectedWhole() const {
    // A negative selection means nothing is selected.
    if (selection_ < 0) {
        return;
    }
    SearchRow* selected = row(static_cast<std::size_t>(selection_));
    // A row not made yet (scrolled away), or one whose label fits, leaves no tooltip showing.
    if (selected != nullptr && selected->isVisible() && selected->shownLabel() != selected->label()) {
        const QRectF label = selected->labelArea();
        // The tooltip sits just under the row, lined up with the label's left edge.
        QToolTip::showText(selected->mapToGlobal(QPoint(static_cast<int>(label.left()), selected->height())),
                           selected->label(), selected);
    } else if (QToolTip::isVisible()) {
        QToolTip::hideText();
    }
}

void SearchRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const auto& [index, row] : rows_) {
        // Row widths follow this widget's width, so each made row is laid out again.
        row->setGeometry(rowRect(index));
    }
}

void SearchRows::iconArrived(const std::string& bundleID) {
    for (const auto& [index, row] : rows_) {
        // Several results can share a bundle ID, so every matching row is updated.
        if (row->candidate().entry.bundleID == bundleID) {
            row->setIcon(icons_->image(bundleID));
        }
    }
}

} // namespace pellacor::app
