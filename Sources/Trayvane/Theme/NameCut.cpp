#include "Trayvane/Theme/NameCut.h"

#include <QFontMetricsF>
#include <algorithm>
#include <initializer_list>

namespace pellacor::app {

namespace {

qsizetype sharedStart(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < most && a[i] == b[i]) {
        ++i;
    }
    return i;
}

qsizetype sharedEnd(const QString& a, const QString& b) {
    const qsizetype most = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < most && a[a.size() - 1 - i] == b[b.size() - 1 - i]) {
        ++i;
    }
    return i;
}

// The most characters of `text`'s start that fit `width`, never half of a
// surrogate pair.
qsizetype headFitting(const QString& text, const QFontMetricsF& metrics, double width) {
    qsizetype count = 0;
    while (count < text.size() && metrics.horizontalAdvance(text.left(count + 1)) <= width) {
        ++count;
    }
    if (count > 0 && count < text.size() && text[count - 1].isHighSurrogate()) {
        --count;
    }
    return count;
}

// The most characters of `text`'s end that fit `width`.
qsizetype tailFitting(const QString& text, const QFontMetricsF& metrics, double width) {
    qsizetype count = 0;
    while (count < text.size() && metrics.horizontalAdvance(text.right(count + 1)) <= width) {
        ++count;
    }
    if (count > 0 && count < text.size() && text[text.size() - count].isLowSurrogate()) {
        --count;
    }
    return count;
}

// The pieces with "…" between them, without the blanks next to it.
QString joined(std::initializer_list<QString> pieces, const QString& ellipsis) {
    QString result;
    bool first = true;
    for (QString piece : pieces) {
        if (!first) {
            while (result.endsWith(QLatin1Char(' '))) {
                result.chop(1);
            }
            result += ellipsis;
            while (piece.startsWith(QLatin1Char(' '))) {
                piece.remove(0, 1);
            }
        }
        result += piece;
        first = false;
    }
    return result;
}

} // namespace

TellingPart TellingPart::shifted(qsizetype offset) const {
    const auto move = [offset](qsizetype at) { return at < 0 ? at : at + offset; };
    return {move(first), move(last)};
}

TellingPart TellingPart::of(const QString& name, const QStringList& others) {
    qsizetype start = -1;
    qsizetype end = -1;
    for (const QString& other : others) {
        if (other == name) {
            continue;
        }
        start = std::max(start, sharedStart(name, other));
        end = std::max(end, sharedEnd(name, other));
    }
    if (start < 0 || name.isEmpty()) {
        return {};
    }
    // A name that is the start of another is told by its end, one that is
    // the end of another by its start.
    const qsizetype lastAt = name.size() - 1;
    return {std::min(start, lastAt), std::clamp(lastAt - end, qsizetype{0}, lastAt)};
}

std::vector<TellingPart> TellingPart::among(const QStringList& names) {
    std::vector<TellingPart> parts;
    parts.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        parts.push_back(of(name, names));
    }
    return parts;
}

QString cutInMiddle(const QString& text, const QFontMetricsF& metrics, double width,
                    const QString& keptEnding, TellingPart telling) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    QString body = text;
    QString end;
    if (!keptEnding.isEmpty() && text.size() > keptEnding.size() && text.endsWith(keptEnding)) {
        body = text.chopped(keptEnding.size());
        end = keptEnding;
    }
    const QString ellipsis(QChar(0x2026));
    const double room = width - metrics.horizontalAdvance(end) - metrics.horizontalAdvance(ellipsis);
    if (room < metrics.horizontalAdvance(body.left(1))) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    const qsizetype size = body.size();
    const auto advance = [&metrics](const QString& part) { return metrics.horizontalAdvance(part); };

    // The start gets half the room, the end the rest.
    qsizetype head = headFitting(body, metrics, room / 2);
    qsizetype tail = tailFitting(body, metrics, room - advance(body.left(head)));

    std::vector<qsizetype> needed;
    for (const qsizetype at : {telling.first, telling.last}) {
        if (at >= 0 && at < size) {
            needed.push_back(at);
        }
    }
    const auto shows = [&needed, size](qsizetype headCount, qsizetype tailCount) {
        return std::all_of(needed.begin(), needed.end(),
                           [&](qsizetype at) { return at < headCount || at >= size - tailCount; });
    };
    if (!needed.empty() && !shows(head, tail)) {
        const qsizetype from = *std::min_element(needed.begin(), needed.end());
        const qsizetype to = *std::max_element(needed.begin(), needed.end());
        const double fromOn = advance(body.mid(from));
        const double upTo = advance(body.left(to + 1));
        // The end from a telling character on (or the start up to one), at
        // least half of the room, and the other side in the rest.
        const auto endFrom = [&](qsizetype at) {
            tail = std::max(size - at, tailFitting(body, metrics, room / 2));
            head = headFitting(body, metrics, room - advance(body.right(tail)));
        };
        if (from > 0 && fromOn + advance(body.left(1)) <= room) {
            endFrom(from);
        } else if (to + 1 < size && upTo + advance(body.right(1)) <= room) {
            head = std::max(to + 1, headFitting(body, metrics, room / 2));
            tail = tailFitting(body, metrics, room - advance(body.left(head)));
        } else if (to > 0 && advance(body.mid(to)) + advance(body.left(1)) <= room) {
            // Where the name parts from the one most like it at the start
            // and at the end, the end's part is kept, with the end.
            endFrom(to);
        } else {
            // Too narrow for either: a little of the start, then the telling part.
            const double inner = room - advance(ellipsis);
            const qsizetype start = std::max<qsizetype>(1, headFitting(body, metrics, inner / 4));
            const qsizetype middle = headFitting(body.mid(from), metrics, inner - advance(body.left(start)));
            if (from > start && middle > 0) {
                return joined({body.left(start), body.mid(from, middle)}, ellipsis) + ellipsis + end;
            }
        }
    }
    return joined({body.left(head), body.right(tail)}, ellipsis) + end;
}

} // namespace pellacor::app
