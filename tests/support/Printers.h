/*
 * Declares a PrintTo for each Qt type; GoogleTest uses a matching PrintTo when it prints a value,
 * so a test must include this header to get these forms.
 */
#pragma once

// Readable values of Qt types in GoogleTest's failure messages.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <ostream>

void PrintTo(const QString& s, std::ostream* os);
void PrintTo(const QByteArray& b, std::ostream* os);
void PrintTo(const QStringList& l, std::ostream* os);
void PrintTo(const QDate& d, std::ostream* os);
void PrintTo(const QTime& t, std::ostream* os);
void PrintTo(const QDateTime& dt, std::ostream* os);
void PrintTo(const QVariant& v, std::ostream* os);
