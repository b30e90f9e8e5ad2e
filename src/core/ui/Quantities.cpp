/*
 * Fills the navigator's count list from a section-specific stored procedure, one entry per
 * returned row.
 */
#include "core/ui/Quantities.h"

#include "platform/Exceptions.h"

#include "firebird/Query.h"

void TFIBDataClassQuantityProvider::Load(TDataClassQuantityList& list, SectionDataClass section, int mode,
                                         int mode2) {
    // Cleared first, so the contacts section returns an empty list.
    list.Clear();
    QString procedure;
    switch (section) {
    case SECTION_CONTACTS:
        return;
    case SECTION_COMMERCE:
        procedure = QStringLiteral("GET_OBJECTS_COUNT_COMMERCE");
        break;
    case SECTION_LIVING:
        procedure = QStringLiteral("GET_OBJECTS_COUNT_LIVING");
        break;
    case SECTION_OWN:
        procedure = QStringLiteral("GET_OBJECTS_COUNT_OWN");
        break;
    default:
        throw EInvalidArgument(
            QStringLiteral("Can't determine calc quantity SP for SectionDataClass=%1").arg(int(section)));
    }
    // The procedure name comes only from the fixed cases above, and the two modes are bound as
    // parameters.
    fb::Query q(m_tr, QStringLiteral("SELECT * FROM ") + procedure + QStringLiteral("(:MODE, :MODE2)"));
    q.setParam(QStringLiteral("MODE"), mode);
    q.setParam(QStringLiteral("MODE2"), mode2);
    q.open();
    // Each row gives a class, a subclass cut to one byte and its count, kept in the order the
    // procedure returns them.
    while (q.next())
        list.Add(DataClass(q.field(QStringLiteral("DATA_CLASS")).asInt()),
                 quint8(q.field(QStringLiteral("DATA_SUB_CLASS")).asInt()),
                 q.field(QStringLiteral("ACOUNT")).asInt());
}
