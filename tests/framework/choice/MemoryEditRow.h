/*
 * Implements TEditRow over a QHash so tests can seed field values, mark fields read-only and read
 * back the fields written, in call order. Every accessor first looks the name up through value. An
 * unknown field therefore throws EFieldNotFound for reads, read-only checks and writes alike.
 */
#pragma once

#include "core/fieldtexts/FieldRow.h"
#include "framework/choice/EditRow.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// A record held in memory that notes every write.
class TMemoryEditRow : public TEditRow {
public:
    TMemoryEditRow(std::initializer_list<std::pair<QString, QVariant>> values) {
        for (const auto& [name, value] : values)
            Values.insert(name, value);
    }

    QString Text(const QString& name) const override { return value(name).toString(); }
    qint64 Int(const QString& name) const override { return value(name).toLongLong(); }
    bool ReadOnly(const QString& name) const override {
        // The lookup result is discarded; the call is there only so an unknown name throws.
        value(name);
        return ReadOnlyFields.contains(name);
    }
    void Set(const QString& name, const QVariant& v) override {
        value(name);
        Values[name] = v;
        // Writes keeps duplicates, so a field written twice would show up twice.
        Writes << name;
    }

    QHash<QString, QVariant> Values;
    QSet<QString> ReadOnlyFields;
    QStringList Writes;

private:
    const QVariant& value(const QString& name) const {
        const auto it = Values.constFind(name);
        if (it == Values.constEnd())
            throw EFieldNotFound(QStringLiteral("Field '%1' not found").arg(name));
        return *it;
    }
};
