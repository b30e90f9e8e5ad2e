#include "framework/list/ViewData.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/DataSet.h"
#include "firebird/SqlText.h"
#include "firebird/Transaction.h"
#include "framework/filter/Filter.h"

#include <exception>

namespace {

void appendPart(QString& text, const QString& part) {
    if (part.isEmpty())
        return;
    if (!text.isEmpty())
        text += QStringLiteral(" and ");
    text += part;
}

} // namespace

TViewData::TViewData(fb::DataSet& dataSet, quint8 dataClass)
    : m_dataSet(dataSet),
      m_readTransaction(std::make_unique<fb::Transaction>(dataSet.transaction().database())),
      m_dataClass(dataClass) {
    m_dataSet.setTransaction(*m_readTransaction);
    m_sqlWhere = m_dataSet.mainWhere();
}

TViewData::~TViewData() {
    m_dataSet.close();
}

bool TViewData::BuildWhere(int subClass, QString& text) {
    const quint8 s = subClass == 0 ? 1 : quint8(subClass);
    m_subClass = s;
    GetBaseWhere(text);
    Prepare();
    QString custom;
    GetCustomWhere(custom);
    QString filterPart;
    QVariantMap bound;
    m_filter = FilterManager().GetFilter(m_dataClass, s);
    if (!custom.isEmpty()) {
        appendPart(text, custom);
    } else {
        filterPart = m_filter->BuildWhere(&m_dataSet, &bound);
        appendPart(text, filterPart);
        appendPart(text, m_sqlWhere);
    }
    // A changed bound value changes the rows as much as a changed text does.
    const bool changed = text != m_whereText || bound != m_boundValues || !m_searchText.isEmpty();
    m_whereText = text;
    m_boundValues = bound;
    m_rowLimited = m_rowLimit > 0 && filterPart.isEmpty() && custom.isEmpty() && m_filter->IsSortEmpty();
    m_filtered = !filterPart.isEmpty() || !custom.isEmpty();
    return changed;
}

void TViewData::ApplyRowLimit(fb::DataSet& dataSet, bool limited) const {
    const QString sql = dataSet.sql();
    if (limited) {
        if (!sql.contains(m_rowsClause))
            dataSet.setSql(sql + m_rowsClause);
    } else if (!m_rowsClause.isEmpty() && sql.contains(m_rowsClause)) {
        QString stripped = sql;
        stripped.remove(m_rowsClause);
        dataSet.setSql(stripped);
    }
}

void TViewData::SetParams(fb::DataSet& dataSet) const {
    const TCurrentUser& user = CurrentUser();
    const QList<QPair<QString, QVariant>> standard = {
        {QStringLiteral("DBUSER_ID"), user.Id},
        {QStringLiteral("CUR_AGENCY_ID"), user.AgencyId},
        {QStringLiteral("CUR_FILIAL_ID"), user.FilialId},
        {QStringLiteral("DATA_CLASS"), int(m_dataClass)},
        {QStringLiteral("SEARCH_TEXT"), m_searchText},
    };
    for (const auto& [name, value] : standard)
        if (dataSet.hasParam(name))
            dataSet.setParam(name, value);
    for (auto it = m_boundValues.cbegin(); it != m_boundValues.cend(); ++it)
        if (dataSet.hasParam(it.key()))
            dataSet.setParam(it.key(), it.value());
}

void TViewData::Refresh(int subClass, bool force) {
    m_failed = false;
    try {
        QString text;
        const bool changed = BuildWhere(subClass, text);
        if (!changed && !force)
            return;
        m_rows.clear();
        m_dataSet.close();
        // An empty text drops the clause an earlier refresh set, so an ended search
        // leaves no condition behind.
        m_dataSet.setMainWhere(text);
        ApplyRowLimit(m_dataSet, m_rowLimited);
        SetParams(m_dataSet);
        m_dataSet.open();
        FillRows();
    } catch (const std::exception& e) {
        m_failed = true;
        WriteErrorLog(e);
    }
}

void TViewData::FillRows() {
    const int idField = m_dataSet.fieldIndex(QStringLiteral("ID"));
    for (int r = 0; r < m_dataSet.rowCount(); ++r) {
        m_dataSet.setRecNo(r);
        if (OnAcceptRecord && !OnAcceptRecord(m_dataSet))
            continue;
        m_rows.push_back({r, false, idField >= 0 ? m_dataSet.field(r, idField).asInt64() : 0});
    }
    if (OnAfterFill)
        OnAfterFill();
}

void TViewData::Search(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    Refresh(m_subClass);
}

void TViewData::SetRowLimit(int n) {
    m_rowLimit = n < 1 ? 0 : n;
    m_rowsClause = n < 1 ? QString() : QStringLiteral(" ROWS 1 TO ") + QString::number(n);
}

int TViewData::IndexOfId(qint64 id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].IsGroup && m_rows[i].Id == id)
            return int(i);
    return -1;
}

bool TViewData::RefreshRecord(qint64 id) {
    m_failed = false;
    try {
        Prepare();
        SetParams(m_dataSet);
        const QString key = QStringLiteral("ID");
        const int index = IndexOfId(id);
        if (index >= 0) {
            const int recNo = m_rows[size_t(index)].RecNo;
            if (m_dataSet.refreshRow(recNo, key, id))
                return true;
            // The dataset dropped the record: the rows behind it move up by one.
            m_rows.erase(m_rows.begin() + index);
            for (TViewRow& row : m_rows)
                if (row.RecNo > recNo)
                    --row.RecNo;
            return false;
        }
        const int recNo = m_dataSet.appendByKey(key, id);
        if (recNo < 0)
            return false;
        m_rows.push_back({recNo, false, id});
        return true;
    } catch (const std::exception& e) {
        m_failed = true;
        WriteErrorLog(e);
        return false;
    }
}

QString TViewData::CountText() const {
    QString text = QString::number(RowCount());
    if (m_filtered)
        text += QStringLiteral(" (найдено)");
    else if (m_rowLimited && RowCount() == m_rowLimit)
        text += QStringLiteral(" (ограничено)");
    return text;
}
