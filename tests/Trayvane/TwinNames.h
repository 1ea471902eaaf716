#pragma once

#include <QString>
#include <QStringList>

namespace pellacor::testing {

// Four application names of 26, 40, 40 and 63 characters that begin alike
// and part only near their ends (the two of 40 in a single character), and
// the longest of them from the shorter ones in its middle as well.
inline QStringList twinNames() {
    const QString start = QStringLiteral("とても長い名前のアプリケーション・プロフェッショナル");
    return {start, start + QStringLiteral("・エディション二〇二六個人用"),
            start + QStringLiteral("・エディション二〇二六法人用"),
            start +
                QStringLiteral("・エディション・クラウド同期と共有と保管の拡張パック付き特別二〇二六法人用")};
}

} // namespace pellacor::testing
