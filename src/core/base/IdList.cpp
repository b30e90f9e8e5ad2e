/*
 * Implements the id list as an ordered QList of ids plus, for a unique list, a QSet holding the
 * same ids. Add, Insert, Delete, Clear and RemoveListed each update the set together with the
 * list. Find consults the set first and scans the list for the position only after a hit, so a
 * miss costs no scan. Comma text is read through string views, and GetPageText writes it back out
 * in pages for SQL IN lists.
 */
#include "core/base/IdList.h"

#include "platform/Exceptions.h"

TIdList::TIdList(bool unique) : m_unique(unique) {}

void TIdList::checkIndex(int index) const {
    if (index < 0 || index >= count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TIdList::Add(qint64 id) {
    int index = -1;
    // Find only succeeds for a unique list, so a list that is not unique appends every id, repeats
    // included.
    if (Find(id, index))
        return index;
    m_ids.append(id);
    if (m_unique)
        m_present.insert(id);
    return count() - 1;
}

void TIdList::Insert(int index, qint64 id) {
    int found = -1;
    // The duplicate check comes before the bounds check, so a unique list that already holds the
    // id returns quietly even for an index out of range.
    if (Find(id, found))
        return;
    // count() itself is a valid position and appends at the end.
    if (index < 0 || index > count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_ids.insert(index, id);
    if (m_unique)
        m_present.insert(id);
}

bool TIdList::Find(qint64 id, int& index) const {
    index = m_unique && m_present.contains(id) ? IndexOf(id) : -1;
    return index >= 0;
}

int TIdList::IndexOf(qint64 id) const {
    return int(m_ids.indexOf(id));
}

qint64 TIdList::GetId(int index) const {
    checkIndex(index);
    return m_ids.at(index);
}

void TIdList::Delete(int index) {
    checkIndex(index);
    if (m_unique)
        m_present.remove(m_ids.at(index));
    m_ids.removeAt(index);
}

void TIdList::Clear() {
    m_ids.clear();
    m_present.clear();
}

QString TIdList::GetCommaText() const {
    QString out;
    for (qint64 id : m_ids) {
        if (!out.isEmpty())
            out += u',';
        out += QString::number(id);
    }
    return out;
}

void TIdList::SetCommaText(const QString& text) {
    Clear();
    // Views, not copies: candidate lists of a matching run hold thousands of ids.
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(u',');
        const QStringView part = comma < 0 ? rest : rest.left(comma);
        rest = comma < 0 ? QStringView() : rest.mid(comma + 1);
        // Leading blanks are read over, as the program always did; nothing else is.
        qsizetype digits = 0;
        while (digits < part.size() && part.at(digits) == u' ')
            ++digits;
        const QStringView number = part.mid(digits);
        bool ok = false;
        const qint64 id = number.toLongLong(&ok);
        // Qt's conversion ignores surrounding whitespace, so this comparison is what rejects
        // trailing blanks and leading tabs. Example: " 12" gives 12, but "12 " and the empty part
        // of "5,,7" raise EConvertError.
        if (!ok || number.trimmed() != number)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(part.toString()));
        Add(id);
    }
}

QString TIdList::GetPageText(int page, int size) const {
    QString out;
    // The positions are widened to 64 bits so that page * size cannot overflow. Example: 7 ids
    // with size 3 give positions 3..5 for page 2, position 6 for page 3, and an empty text for
    // page 4 or for page 0.
    const qint64 begin = (qint64(page) - 1) * size;
    const qint64 end = qMin<qint64>(qint64(page) * size, count());
    for (qint64 i = qMax<qint64>(begin, 0); i < end; ++i) {
        if (!out.isEmpty())
            out += u',';
        out += QString::number(m_ids.at(i));
    }
    return out;
}

void TIdList::RemoveListed(const QString& text) {
    if (text.isEmpty() || m_ids.isEmpty())
        return;
    // Framing both sides with commas makes only whole ids match: with text "15,7", the id 7 is
    // removed but 5 is not.
    const QString framed = u',' + text + u',';
    // i advances only when nothing was removed, so the entry that shifts into place i is tested as
    // well.
    for (int i = 0; i < count();) {
        if (framed.contains(u',' + QString::number(m_ids.at(i)) + u',')) {
            if (m_unique)
                m_present.remove(m_ids.at(i));
            m_ids.removeAt(i);
        } else {
            ++i;
        }
    }
}
