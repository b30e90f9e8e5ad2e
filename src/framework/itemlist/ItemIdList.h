#pragma once

#include "core/base/IdList.h"

#include <QString>

// The item lists' own id list: an ordered list of 64-bit ids that accepts repeats. It
// keeps field indexes (viewer columns, editor rows) as well as record ids.
class TekIdList {
public:
    int Add(qint64 id) { return m_ids.Add(id); }
    int IndexOf(qint64 id) const { return m_ids.IndexOf(id); }
    // EListError for a position outside the list.
    qint64 GetId(int index) const { return m_ids.GetId(index); }
    int Count() const { return m_ids.count(); }
    void Clear() { m_ids.Clear(); }

    // "5,-3,9000000000"; '' for an empty list.
    QString GetCommaText() const { return m_ids.GetCommaText(); }
    // Clears, then appends each ","-separated decimal id; a final "," ends the text.
    // EConvertError for an empty or non-numeric part, the ids before it kept.
    void SetCommaText(const QString& text) { m_ids.SetCommaText(text); }

private:
    TIdList m_ids{false};
};
