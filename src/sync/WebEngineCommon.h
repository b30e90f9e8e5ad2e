#pragma once

// Helpers shared by the check, upload and download engines of TWebTransfer.

#include "core/base/FormatSettings.h"
#include "core/base/IdList.h"
#include "core/base/Progress.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace WebEngine {

// The stamp text of the protocol; the zero date-time stands for "no stamp".
inline const QString kStampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
using ::ZeroDateTime;
// The stamp formatted for the server; a null stamp as the zero date-time.
QString StampText(const QDateTime& stamp);
// A date-time text of the server ("yyyy-mm-dd hh:nn:ss" with or without ".zzz"), read
// without the locale; null when unreadable. millis tells whether the text carried them.
QDateTime ParseServerDateTime(const QString& text, bool* millis = nullptr);
// A 64-bit id of an answer; false when the text is none.
bool ParseId(const QString& text, qint64& id);
// The ids of a ","-separated list; false when any part is none.
bool ParseIdList(const QString& text, std::vector<qint64>& ids);
// The ids of a "|"- or ","-separated text (DELETE_DATA's DATA_IDS); false when one is none.
bool ParseIdText(const QString& text, QList<qint64>& ids);

// A progress level for the length of a scope.
class Level {
public:
    explicit Level(TProgress& progress, int max = -1) : m_progress(progress) {
        m_progress.PushLevel();
        if (max >= 0)
            m_progress.SetCurrentMax(max);
    }
    ~Level() { m_progress.PopLevel(); }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

private:
    TProgress& m_progress;
};

// The number of pages of `size` ids.
inline int PageCount(int count, int size) {
    return size > 0 ? (count + size - 1) / size : 0;
}

} // namespace WebEngine
