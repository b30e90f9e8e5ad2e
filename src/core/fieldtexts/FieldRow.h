#pragma once

#include "platform/Exceptions.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace fb {
class DataSet;
}

// A column asked of a row that has no such column: a mistake of the caller's SQL or of
// its field name, reported rather than rendered as an empty text.
DV_DECLARE_EXCEPTION(EFieldNotFound, Exception)

// One row of a record dataset as the field texts read it: columns by name (letter case
// does not count) plus the two context values the dataset carries for its row.
class TFieldRow {
public:
    virtual ~TFieldRow() = default;

    virtual bool HasColumn(const QString& name) const = 0;

    // Every reader raises EFieldNotFound when the row has no such column. A null value
    // reads as 0, false, an empty text or an invalid date.
    virtual bool IsNull(const QString& name) const = 0;
    // The column's text: dates in the program's date (and time) format, floating
    // numbers in the general format with the program's decimal separator.
    virtual QString Text(const QString& name) const = 0;
    virtual qint64 Int(const QString& name) const = 0;
    virtual double Float(const QString& name) const = 0;
    virtual bool Bool(const QString& name) const = 0;
    virtual QDateTime DateTime(const QString& name) const = 0;

    // The city key of every reference lookup for this row.
    virtual int Tag() const = 0;
    // The openness decision for this row: "ALL" or the decimal id of an openness level.
    virtual QString Description() const = 0;
};

// The text of a date or date-time value as a column shows it: the short date, followed
// by the time unless it is midnight; none for the zero date-time.
QString DateTimeColumnText(const QDateTime& value, bool withTime);

// A row held in memory (tests, rows composed by code). A value that is not valid is null.
class TMemoryFieldRow : public TFieldRow {
public:
    TMemoryFieldRow() = default;
    TMemoryFieldRow(std::initializer_list<std::pair<QString, QVariant>> values);

    // Adds or replaces a column.
    TMemoryFieldRow& Set(const QString& name, const QVariant& value);
    void Remove(const QString& name);

    bool HasColumn(const QString& name) const override;
    bool IsNull(const QString& name) const override;
    QString Text(const QString& name) const override;
    qint64 Int(const QString& name) const override;
    double Float(const QString& name) const override;
    bool Bool(const QString& name) const override;
    QDateTime DateTime(const QString& name) const override;

    int Tag() const override { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    QString Description() const override { return m_description; }
    void SetDescription(const QString& text) { m_description = text; }

private:
    const QVariant& value(const QString& name) const;

    QHash<QString, QVariant> m_values; // by upper-case name
    int m_tag = 0;
    QString m_description;
};

// A row of a buffered database dataset: a fixed row, or the dataset's current row
// when the row number is negative. The city key and the openness decision are the
// dataset's, as the data module sets them for the row being rendered.
class TDataSetFieldRow : public TFieldRow {
public:
    explicit TDataSetFieldRow(const fb::DataSet& dataSet, int row = -1);

    void SetRow(int row) { m_row = row; }
    const fb::DataSet& DataSet() const { return m_dataSet; }

    bool HasColumn(const QString& name) const override;
    bool IsNull(const QString& name) const override;
    QString Text(const QString& name) const override;
    qint64 Int(const QString& name) const override;
    double Float(const QString& name) const override;
    bool Bool(const QString& name) const override;
    QDateTime DateTime(const QString& name) const override;
    int Tag() const override;
    QString Description() const override;

private:
    int row() const;
    void check(const QString& name) const;

    const fb::DataSet& m_dataSet;
    int m_row;
};
