#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

namespace fb {
class DataSet;
class Transaction;
}
class TFilter;

// One row of a list: where its record sits in the list's dataset and its id. A group
// row carries the group's id.
struct TViewRow {
    int RecNo = 0;
    bool IsGroup = false;
    qint64 Id = 0;
};

// The data side of a list window: composes the list's WHERE from its fixed part, the
// active search or the stored filter and the select's own WHERE, limits unfiltered
// lists, binds the standard parameters and keeps one row per accepted record.
class TViewData {
public:
    TViewData(fb::DataSet& dataSet, quint8 dataClass);
    virtual ~TViewData();
    TViewData(const TViewData&) = delete;
    TViewData& operator=(const TViewData&) = delete;

    void Refresh(int subClass, bool force = false);
    void Search(const QString& text);
    void SetRowLimit(int n);
    // Re-reads one record; returns false when it no longer matches the list (its row
    // is then dropped).
    bool RefreshRecord(qint64 id);

    int RowCount() const { return int(m_rows.size()); }
    const TViewRow& Row(int i) const { return m_rows.at(size_t(i)); }
    int IndexOfId(qint64 id) const;
    QString CountText() const;

    quint8 DataClass() const { return m_dataClass; }
    quint8 SubClass() const { return m_subClass; }
    TFilter* Filter() const { return m_filter; }
    const QString& SearchText() const { return m_searchText; }
    const QString& WhereText() const { return m_whereText; }
    bool Failed() const { return m_failed; }
    bool Filtered() const { return m_filtered; }
    bool RowLimited() const { return m_rowLimited; }
    int RowLimit() const { return m_rowLimit; }
    fb::DataSet& DataSet() const { return m_dataSet; }

    std::function<bool(fb::DataSet&)> OnAcceptRecord;
    std::function<void()> OnAfterFill;

protected:
    virtual void GetBaseWhere(QString& text) { text.clear(); }
    virtual void Prepare() {}
    virtual void GetCustomWhere(QString& text) { text.clear(); }

private:
    bool BuildWhere(int subClass, QString& text);
    void ApplyRowLimit(fb::DataSet& dataSet, bool limited) const;
    void SetParams(fb::DataSet& dataSet) const;
    void FillRows();

    fb::DataSet& m_dataSet;
    std::unique_ptr<fb::Transaction> m_readTransaction;
    const quint8 m_dataClass;
    quint8 m_subClass = 255;
    TFilter* m_filter = nullptr;
    QString m_searchText;
    QString m_whereText = QStringLiteral("1");
    QString m_sqlWhere;
    QString m_rowsClause;
    QVariantMap m_boundValues; // values the filter's own conditions bind
    int m_rowLimit = 0;
    bool m_filtered = false;
    bool m_rowLimited = false;
    bool m_failed = false;
    std::vector<TViewRow> m_rows;
};
