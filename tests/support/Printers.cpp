/*
 * Prints Qt values in GoogleTest messages: strings in quotes, byte arrays by size and hex, dates
 * and times in fixed formats, variants by type name and text.
 */
#include "Printers.h"

void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Only the first 96 hex characters are kept, which is the first 32 bytes with their separators.
void PrintTo(const QByteArray& b, std::ostream* os) { *os << "QByteArray(" << b.size() << " bytes: " << b.toHex(' ').left(96).toStdString() << ")"; }
void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "[";
    for (int i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << "]";
}
void PrintTo(const QDate& d, std::ostream* os) { *os << d.toString(Qt::ISODate).toStdString(); }
void PrintTo(const QTime& t, std::ostream* os) { *os << t.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString(); }
void PrintTo(const QDateTime& dt, std::ostream* os) { *os << dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString(); }
void PrintTo(const QVariant& v, std::ostream* os) {
    *os << "QVariant(" << v.typeName() << ": " << v.toString().toStdString() << ")";
}
