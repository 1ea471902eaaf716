#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QFontMetricsF;

namespace pellacor::app {

// Where a name parts from the names it is shown among: the first character
// in which it differs from the name it shares the longest start with, and the
// last one in which it differs from the name it shares the longest end with.
// A name cut short keeps both in sight, so that two different names shown
// together never read the same ("…二〇二六個人用" and "…二〇二六法人用").
struct TellingPart {
    // Character positions in the name; -1 where no other name is known.
    qsizetype first = -1;
    qsizetype last = -1;

    // The same characters in a text that holds the name from `offset` on.
    TellingPart shifted(qsizetype offset) const;

    // `name`'s part among `others`; a name equal to it is no other.
    static TellingPart of(const QString& name, const QStringList& others);
    // Each name's part among all the others, in order.
    static std::vector<TellingPart> among(const QStringList& names);

    bool operator==(const TellingPart&) const = default;
};

// `text` on one line of `width`: whole when it fits, else cut in its middle
// with "…", so its start and its end both stay (two names that begin alike
// are told apart by their ends, two that end alike by their starts). The
// cut keeps `keptEnding` (a mark or a number after a name) whole, and both
// characters of `telling` in sight: where the middle cut would hide them,
// the end is kept from the first of them on, or the start up to the last,
// or the end from the last of them on, or, in a place too narrow for any,
// a little of the start and the telling part between two "…".
QString cutInMiddle(const QString& text, const QFontMetricsF& metrics, double width,
                    const QString& keptEnding = {}, TellingPart telling = {});

} // namespace pellacor::app
