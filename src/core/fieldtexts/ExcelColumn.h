#pragma once

// One column of an Excel template's sheet, or one field that could become one: what the
// template editors change, the export renders and the field texts read in the export mode.

#include <QString>
#include <QStringList>

// A font record of the templates: size, style bits (1 bold, 2 italic, 4 underline),
// background and foreground colour (-1 none).
struct TExcelFont {
    int Size = 10;
    int Style = 0;
    int BgColor = -1;
    int FgColor = -1;
};

// Attributes of a reference entry as the templates store them: 0 none, 1 ID ... 11 EXTRA_5.
// A name not among the eleven is 0; 0 is the empty name.
int ExcelAttrIndex(const QString& name);
QString ExcelAttrName(int index);

struct TExcelColumn {
    qint64 ID = 0;       // 0: the field is no column of the sheet (yet)
    qint64 GROUP_ID = 0; // the composite column it is a member of; 0 top level
    int FIELD_ID = 0;    // > 0 a field, 0 composite, -1 constant, -10 the separator line
    QString FIELD_NAME;
    QString DEFAULT_CAPTION;
    QString CAPTION;
    QString SEPARATOR; // between the members of a composite column
    QString REPLACE_LIST;
    QString BLOCK_VALUE_LIST;
    int DEFAULT_NPP = 0;
    int LOOKUP_ID = 0;    // reference kind of the value; 0 none
    int LOOKUP_FIELD = 0; // attribute index
    QString PREFIX;
    QString SUFFIX; // of a constant column: its value
    double WIDTH = 10;
    int ALIGN = 0; // 0 left, 1 centre, 2 right
    bool WORD_WRAP = false;
    TExcelFont Font;
    bool Selected = false;
    bool IsBoolean = false;

    // The unit settings that drive the conversion of exported amounts and areas.
    QString UNIT;            // unit word written after the value
    int UNIT_REF_ID = 0;     // book of the first unit (e.g. the currency)
    QString UNIT_FIELD_NAME; // row column holding the first unit's id
    int UNIT_REF_FIELD = 0;  // attribute index of the unit's text
    qint64 RECALC_UNIT_ID = 0;
    double DIV_BY = 0;    // 0: no divisor
    int UNIT2_REF_ID = 0; // the same for a second unit (e.g. the rent period)
    QString UNIT2_FIELD_NAME;
    int UNIT2_REF_FIELD = 0;
    qint64 RECALC_UNIT2_ID = 0;
    bool USE_UNIT = false; // show the row's own units instead of converting

    bool IsComposite() const { return FIELD_ID == 0; }
    bool IsConstant() const { return FIELD_ID == -1; }
    bool HasLookup() const { return LOOKUP_ID != 0; }
    bool HasUnit() const { return UNIT_REF_ID != 0 || !UNIT.isEmpty(); }

    // "id=abbreviation" lines joined by "|"; the lines are what the lookups ask first.
    const QString& SocrList() const { return m_socrList; }
    const QStringList& SocrLines() const { return m_socrLines; }
    void SetSocrList(const QString& text);

private:
    QString m_socrList;
    QStringList m_socrLines;
};
