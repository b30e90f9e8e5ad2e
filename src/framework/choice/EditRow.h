#pragma once

#include <QString>
#include <QVariant>

// The record being edited, as the choice controls read and write its fields by name. Every
// operation raises EFieldNotFound (core/fieldtexts/FieldRow.h) for a name the record does
// not have.
class TEditRow {
public:
    virtual ~TEditRow() = default;

    virtual QString Text(const QString& name) const = 0;
    // A null value reads as 0.
    virtual qint64 Int(const QString& name) const = 0;
    virtual bool ReadOnly(const QString& name) const = 0;
    virtual void Set(const QString& name, const QVariant& value) = 0;
};
