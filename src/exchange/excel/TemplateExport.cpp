// The export by template: the marked objects of each sheet's blocks as one tab-separated
// text per sheet, formatted by ranges after it is in place.
#include "exchange/excel/ExcelExport.h"
#include "exchange/excel/ExcelExportTexts.h"

#include "core/base/CoreServices.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/base/Progress.h"
#include "core/base/TextUtils.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/PublicLevels.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldTexts.h"
#include "exchange/template/ExcelTemplate.h"
#include "exchange/template/ExcelTexts.h"
#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace {

// The three style bits and the two colours of a font record on a range; a size of 0 keeps
// the size the range has.
void applyFont(TExcelRange range, const TExcelFont& font) {
    // A size of 0 leaves any size set earlier in place.
    if (font.Size != 0)
        range.SetFontSize(font.Size);
    // The style bits are 1 bold, 2 italic and 4 underline. Each is assigned explicitly, so a clear
    // bit overrides an earlier assignment that turned it on.
    range.SetFontBold(font.Style & 1);
    range.SetFontItalic(font.Style & 2);
    range.SetFontUnderline(font.Style & 4);
    range.SetFontColor(font.FgColor);
    // A BgColor of -1 assigns no fill.
    range.SetFill(font.BgColor);
}

// Five data classes are read from their V_ views. Any other class uses its table name, which can
// be empty for an unknown class.
QString viewOf(int dataClass) {
    switch (dataClass) {
    case DC_COMMERCE:
        return QStringLiteral("V_COMMERCE");
    case DC_FLAT:
        return QStringLiteral("V_FLAT");
    case DC_HOUSE:
        return QStringLiteral("V_HOUSE");
    case DC_GARAGE:
        return QStringLiteral("V_GARAGE");
    case DC_LAND:
        return QStringLiteral("V_LAND");
    default:
        return DataClassToTableName(DataClass(dataClass));
    }
}

// A template row the export cannot follow: the message names the sheet and what is wrong.
[[noreturn]] void templateFault(const TExcelSection& sheet, const QString& what) {
    // ReportExcelFailure shows this message to the user because it is an EExcelContentError. The
    // sheet name and the reason fill %1 and %2.
    throw EExcelContentError(QStringLiteral("Шаблон настроен неверно. Лист \"%1\": %2.\r\nИсправьте шаблон и "
                                            "повторите операцию.")
                                 .arg(sheet.Name, what));
}

// Applies settings of a template item; a value the workbook refuses is the template's fault.
template <class Apply>
void applySettings(const TExcelSection& sheet, const QString& item, Apply&& apply) {
    try {
        apply();
    } catch (const EExcelError& e) {
        // The first letter is lowered so that the workbook's reason reads on after "item: ". The
        // raised EExcelContentError then carries the sheet and the item as well.
        QString reason = e.message();
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        templateFault(sheet, item + QStringLiteral(": ") + reason);
    }
}

} // namespace

// The workbook gets no title here. ExportTemplate sets it from the template's name.
TExcelExport::TExcelExport(QWidget* owner, fb::Transaction& transaction)
    : m_owner(owner), m_excel(std::make_unique<TExcelApp>(owner)), m_tr(&transaction),
      m_sections(std::make_unique<TExcelSections>(transaction)),
      m_columns(std::make_unique<TExcelColumns>(transaction)),
      m_blocks(std::make_unique<TExcelBlocks>(transaction)),
      m_params(std::make_unique<TExcelBlockParams>(transaction)) {
    // Every block condition goes through OfferTypeConditionHook, and the second argument is not
    // used.
    m_params->CustomRenderer = [](const TFilterValue& condition, const QString&) {
        return OfferTypeConditionHook(condition);
    };
}

QString TExcelExport::OfferTypeConditionHook(const TFilterValue& condition) {
    // The field name is compared case-insensitively. Any field other than OFFER_TYPE gets an empty
    // text.
    if (condition.FieldName.compare(QStringLiteral("OFFER_TYPE"), Qt::CaseInsensitive) != 0)
        return {};
    return OfferTypeConditionText(condition.Value, condition.Exclude);
}

void TExcelExport::ExportTemplate(qint64 templateId) {
    // Failed is reset for each run. With no transaction the call does nothing and Failed stays
    // false.
    Failed = false;
    if (!m_tr)
        return;
    TExcelApp& excel = *m_excel;
    try {
        excel.Connect();
    } catch (const std::exception& e) {
        WriteErrorLog(QString(), &e, true);
        ShowSystemMessageBox(m_owner, QStringLiteral("Ошибка инициализации MS Excel."), kExcelErrorCaption,
                             MsgIcon::Error);
        Failed = true;
        return;
    }
    // The progress has two levels: level 1 steps per sheet and level 2 per block within the sheet.
    TProgressController controller(m_owner, CoreServices().CreateProgressForm);
    TProgress& progress = controller.Progress();
    try {
        progress.Start(QStringLiteral("Экспорт данных в Excel"), QStringLiteral("Создание документа Excel"),
                       1, false);
        m_templateId = templateId;
        // The levels read at login miss the ones that arrived or changed since (the settings, the
        // synchronisation): a record on such a level would lose every field cell.
        if (TPublicLevelList* levels = TPublicLevelList::instance())
            levels->Refresh();
        fb::DataSet query(*m_tr);

        m_sections->Load(templateId);
        // Returning here leaves the workbook neither shown nor abandoned. The message comes from
        // ShowErrorMessage instead of ReportExcelFailure.
        if (m_sections->Failed) {
            Failed = true;
            ShowErrorMessage(m_owner);
            return;
        }
        if (m_sections->Count() == 0) {
            Failed = true;
            ShowSystemMessageBox(
                m_owner,
                QStringLiteral("В выбранном шаблоне не настроено ни одного листа.\r\nНастройте шаблон и "
                               "повторите операцию еще раз."),
                QStringLiteral("Внимание"), MsgIcon::Warning);
            return;
        }
        {
            fb::Query name(*m_tr, QStringLiteral("SELECT NAME FROM EXCEL_TEMPLATE WHERE ID=:ID"));
            name.setParam(QStringLiteral("ID"), templateId);
            name.open();
            // When the template has no row, the title stays as it was.
            if (name.next())
                excel.SetTitle(name.field(0).asString());
        }
        // There is one workbook sheet per template sheet, so sheet index i matches section i.
        excel.SetSheetsInNewWorkbook(m_sections->Count());
        excel.AddWorkbook();
        progress.SetMax(1, m_sections->Count());
        // exportSheet sets Failed when columns, blocks or conditions cannot be loaded, and that
        // ends the loop.
        for (int i = 0; i < m_sections->Count() && !Failed; ++i) {
            progress.SetText(QStringLiteral("Экспорт листа '") + m_sections->GetItem(i)->Name + u'\'');
            exportSheet(i, query, progress);
            progress.StepLevel(1);
        }
        // A sheet that could not be read stops the export: what was filled is shown.
        excel.Show();
    } catch (const std::exception& e) {
        // Any exception lands here, a template fault included, and the message box comes from
        // ReportExcelFailure.
        Failed = true;
        ReportExcelFailure(m_owner, e);
        excel.Abandon();
    }
}

void TExcelExport::exportSheet(int index, fb::DataSet& query, TProgress& progress) {
    TExcelApp& excel = *m_excel;
    const TExcelSection& sheet = *m_sections->GetItem(index);
    const bool tabular = sheet.IsTable();
    excel.SelectSheet(index).SetName(sheet.Name);
    // Like the grid export, the sheet starts as text, and the filled cells are switched to General
    // after the paste.
    excel.Cells().SetNumberFormat(QString::fromUtf16(xlTextFormat));
    excel.SetupPage(xlLandscape, 1000);

    m_columns->Load(true, sheet.Id);
    if (m_columns->Failed) {
        Failed = true;
        return;
    }
    // m_n is shared with formatHeader, formatBlockCaptions and the border range below.
    m_n = m_columns->TopLevelCount();
    // Every later line starts with CRLF, so the row counter and the sheet row stay equal. On a
    // tabular sheet the header is row 1 and the first caption gets row 2. On any other sheet row 1
    // stays empty and content also starts at row 2.
    QString text = tabular ? buildHeaderText() : QString();
    int row = 1;

    m_blocks->Load(sheet.Id);
    if (m_blocks->Failed) {
        Failed = true;
        return;
    }
    progress.SetMax(2, m_blocks->Count());
    progress.SetPosition(2, 0);
    for (int k = 1; k <= m_blocks->Count() && !Failed; ++k) {
        TExcelBlock& block = *m_blocks->GetItem(k - 1);
        // The caption stays on one row of the sheet.
        QString caption = block.Caption;
        // CRLF becomes 200 blanks rather than the single blank ExcelOneLine would give. A lone CR
        // or LF stays inside the cell, as Paste keeps it.
        caption.replace(QStringLiteral("\r\n"), QString(200, u' '));
        caption.replace(u'\t', QStringLiteral("    "));
        const QString captionLine = QStringLiteral("\r\n") + caption;
        // Type 2 is a caption with no query. Type 1 adds its query's rows, and any other type adds
        // nothing.
        if (block.BlockType == 2) {
            block.CaptionRow = ++row;
            text += captionLine;
        } else if (block.BlockType == 1) {
            openBlockQuery(query, sheet, block);
            // A failed condition load leaves the query closed with no SQL.
            if (Failed)
                break;
            // A block without rows adds neither its caption nor a CaptionRow.
            if (query.rowCount() > 0) {
                if (!block.HideCaption) {
                    block.CaptionRow = ++row;
                    text += captionLine;
                }
                for (int r = 0; r < query.rowCount(); ++r) {
                    // Rows are reached by record number; rowCount is read once per loop test.
                    query.setRecNo(r);
                    text +=
                        QStringLiteral("\r\n") + rowText(query, sheet.DataClass, sheet.ColumnSeparator, k);
                    ++row;
                }
            }
            query.close();
        }
        progress.StepLevel(2);
    }
    // After a load failure nothing is pasted. The formats already assigned stay, and
    // ExportTemplate shows what earlier sheets filled.
    if (Failed)
        return;
    // The formats are resolved when the workbook is written, so assigning them before the paste
    // works the same as after it.
    if (tabular)
        formatColumns(sheet, row);
    // A sheet with a separator and no content stays empty.
    if (!text.isEmpty())
        excel.Paste(excel.Cell(1, 1), text);
    // A value the workbook refuses in the header format is reported as a fault of the table header
    // item.
    if (tabular)
        applySettings(sheet, QStringLiteral("шапка таблицы"), [&] { formatHeader(sheet); });
    formatBlockCaptions(sheet, tabular);
    if (tabular) {
        // The top-level columns only: the column after them holds the blanks that end the rows.
        if (m_n > 0) {
            TExcelRange filled = excel.Range(1, 1, row, m_n);
            filled.SetBordersLineStyle(xlContinuous);
            filled.SetNumberFormat(QString());
        }
    } else {
        // A sheet without a table has no column count, so the range of the pasted values is set to
        // General.
        excel.UsedRange().SetNumberFormat(QString());
    }
}

QString TExcelExport::buildHeaderText() const {
    QString text;
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TExcelColumn& c = *m_columns->GetItem(i);
        // Only top-level columns get a header cell. Each caption ends with a TAB, so the header
        // has no trailing blank, unlike a data row.
        if (c.GROUP_ID == 0)
            text += QString(c.CAPTION).replace(u'\t', QStringLiteral("    ")) + u'\t';
    }
    return ExcelOneLine(text);
}

void TExcelExport::openBlockQuery(fb::DataSet& query, const TExcelSection& sheet, const TExcelBlock& block) {
    // The query is closed and its SQL cleared first, so a failed parameter load leaves nothing
    // open.
    query.close();
    query.setSql(QString());
    m_params->Load(block.Id);
    if (m_params->Failed) {
        Failed = true;
        return;
    }
    const QString table = DataClassToTableName(DataClass(sheet.DataClass));
    if (table.isEmpty())
        templateFault(sheet, QStringLiteral("неизвестный вид объектов %1").arg(sheet.DataClass));
    const TCurrentUser& user = CurrentUser();
    // The user's agency and the sheet's region always restrict the rows, and the user's filial
    // does too when the user is filial-divided.
    QString where =
        QStringLiteral("(AGENCY_ID=%1) AND (REGION_ID=%2)").arg(user.AgencyId).arg(sheet.RegionId);
    if (user.IsFilialDivided)
        where += QStringLiteral(" AND (FILIAL_ID=%1)").arg(user.FilialId);
    QStringList parts;
    // A sheet without a city collects the region outside the user's own city.
    parts << (sheet.CityId != 0 ? QStringLiteral("(CITY_ID=%1)").arg(sheet.CityId)
                                : QStringLiteral("(CITY_ID<>%1)").arg(UserSettings().CityId));
    // The rows also have to be active and published.
    parts << QStringLiteral("(ACTIVE_NOT<>1) and (PUBLISH_NOT=0)");
    {
        // Only gives the conditions the types of their fields; their values become literals
        // of those types or stop the export.
        fb::DataSet typing(*m_tr,
                           QStringLiteral("SELECT m.* FROM ") + table + QStringLiteral(" m ROWS 1 TO 1"));
        // One row of the table is opened only for its column types, which BuildWhere uses to type
        // the condition values.
        typing.open();
        const QString blockName = QStringLiteral("блок %1 \"%2\"").arg(block.Npp).arg(block.Caption);
        for (int i = 0; i < m_params->Count(); ++i) {
            const TFilterValue& condition = *m_params->GetItem(i);
            // Kind-7 conditions and conditions without a value are not checked against the table's
            // columns.
            if (condition.Kind != 7 && !condition.Value.isEmpty() && !typing.hasColumn(condition.FieldName))
                templateFault(sheet, blockName + QStringLiteral(": условие отбора по полю %1, которого нет у "
                                                                "объектов этого вида")
                                                     .arg(condition.FieldName));
        }
        QString conditions;
        try {
            // A value that does not fit its field's type raises EInvalidData, which becomes a
            // fault naming the block.
            conditions = m_params->BuildWhere(&typing);
        } catch (const EInvalidData& e) {
            templateFault(sheet, blockName + QStringLiteral(": ") + e.message());
        }
        if (!conditions.isEmpty())
            parts << conditions;
    }
    // The city part, the activity part and the block's conditions are each joined to the base
    // filter with "and".
    for (const QString& p : std::as_const(parts))
        where += QStringLiteral(" and ") + p;

    const int dc = sheet.DataClass;
    // The join keeps only the objects that have an OBJECT_DETAIL row whose DETAIL_ID is this
    // template. Rows are ordered by district, street, building and corpus, then office (commerce)
    // or flat (flats), then address note.
    QString sql =
        QStringLiteral("SELECT m.* FROM ") + viewOf(dc) + QStringLiteral(" m") +
        QStringLiteral(" JOIN OBJECT_DETAIL d ON d.DATA_CLASS=%1 AND d.OBJECT_ID=m.ID AND d.TYPE_ID=1008 AND "
                       "d.DETAIL_ID=%2")
            .arg(dc)
            .arg(m_templateId) +
        QStringLiteral(" order by m.district_npp, street_name, m.building_num, m.corpus, ") +
        (dc == DC_COMMERCE ? QStringLiteral("m.office_num, ") : QString()) +
        (dc == DC_FLAT ? QStringLiteral("m.flat_num, ") : QString()) + QStringLiteral("m.address_note");
    query.setSql(sql);
    // The filter is passed to the data set apart from the SQL, and the data set builds the final
    // statement.
    query.setMainWhere(where);
    query.open();
}

QString TExcelExport::rowText(fb::DataSet& row, int dataClass, const QString& separator, int k) {
    // cellText uses the row's tag as the city for reference lookups.
    if (TDM* dm = TDM::instance())
        dm->SetDataSetCityTag(row);
    // cellText exports only the fields of this level, and the level is read per row.
    m_level = GetObjectPublicLevel(row, 2);
    QStringList texts;
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TExcelColumn& c = *m_columns->GetItem(i);
        if (c.GROUP_ID != 0)
            continue;
        QString t;
        if (c.IsComposite()) {
            QStringList members;
            // A composite column's members are the columns right after it whose GROUP_ID is its
            // ID. Empty member texts are dropped: "12", "" and "5" with SEPARATOR "/" give "12/5",
            // and PREFIX and SUFFIX are added only when something is left.
            for (int j = i + 1; j < m_columns->Count() && m_columns->GetItem(j)->GROUP_ID == c.ID; ++j) {
                const QString m = cellText(row, dataClass, *m_columns->GetItem(j), k);
                if (!m.isEmpty())
                    members << m;
            }
            t = members.join(c.SEPARATOR);
            if (!t.isEmpty())
                t = c.PREFIX + t + c.SUFFIX;
        } else {
            t = cellText(row, dataClass, c, k);
        }
        texts << t;
    }
    QString line;
    // Without a separator the row is laid out as in GridLine: an empty text becomes a blank, a
    // leading quote gets a blank before it, every text ends with TAB and the line ends with a
    // blank.
    if (separator.isEmpty()) {
        for (QString t : std::as_const(texts)) {
            if (t.isEmpty())
                t = QStringLiteral(" ");
            else if (t.startsWith(u'"'))
                t.prepend(u' ');
            line += t + u'\t';
        }
        line += u' ';
    } else {
        // With a separator the empty texts are dropped: "a", "" and "b" with ", " give "a, b",
        // with no trailing blank.
        texts.removeAll(QString());
        line = texts.join(separator);
    }
    return ExcelOneLine(line);
}

QString TExcelExport::cellText(fb::DataSet& row, int dataClass, const TExcelColumn& column, int k) {
    // A value listed for block k is returned as it is, with no replace list, prefix or suffix.
    if (!column.BLOCK_VALUE_LIST.isEmpty()) {
        bool found = false;
        const QString value = BlockValueText(k, column.BLOCK_VALUE_LIST, &found);
        if (found)
            return value;
    }
    QString text;
    if (column.IsConstant()) {
        // A constant column's text is its SUFFIX, with its TABs replaced.
        text = column.SUFFIX;
        return text.replace(u'\t', QStringLiteral("    "));
    }
    // Only fields disclosed on the web channel are ever exported.
    if (!m_level || !m_level->HasField(column.FIELD_NAME))
        return {};
    // A field missing from the row is computed by GetObjectCalcFieldText in its Excel mode.
    const int index = row.fieldIndex(column.FIELD_NAME);
    const TDataSetFieldRow fields(row);
    if (index < 0) {
        text =
            GetObjectCalcFieldText(fields, column.FIELD_NAME, DataClass(dataClass), CALC_MODE_EXCEL, &column);
    } else if (column.HasLookup()) {
        const int city =
            column.LOOKUP_ID == RefKind::Cities ? row.field(QStringLiteral("REGION_ID")).asInt() : row.tag();
        const fb::FieldInfo& info = row.fieldInfo(index);
        const QStringList* socr = column.SocrLines().isEmpty() ? nullptr : &column.SocrLines();
        // A text field holds a list of ids and gets the texts of all of them. For PURPOSE_IDS the
        // list is first passed through TopPurposeIds.
        if (info.isText() || info.isTextBlob()) {
            QString ids = row.field(column.FIELD_NAME).asString();
            if (column.FIELD_NAME.compare(QStringLiteral("PURPOSE_IDS"), Qt::CaseInsensitive) == 0)
                ids = TopPurposeIds(ids);
            text = References().GetValuesText(city, column.LOOKUP_ID, ids, column.LOOKUP_FIELD, socr);
        } else {
            text = References().GetValueText(city, column.LOOKUP_ID, row.field(column.FIELD_NAME).asInt64(),
                                             column.LOOKUP_FIELD, socr);
        }
    } else {
        const fb::FieldInfo& info = row.fieldInfo(index);
        const fb::FieldValue value = row.field(column.FIELD_NAME);
        if (column.IsBoolean) {
            // A boolean column prints its caption when the value is nonzero and nothing otherwise.
            text = value.asInt64() != 0 ? column.CAPTION : QString();
        } else if (info.isText() || info.isTextBlob() || info.kind == fb::FieldKind::Date ||
                   info.kind == fb::FieldKind::Time || info.kind == fb::FieldKind::Timestamp) {
            text = fields.Text(column.FIELD_NAME);
        } else if (value.isNull() || value.asDouble() == 0) {
            text.clear();
        } else {
            double v = value.asDouble();
            // The number gets up to two decimals, then the texts of its two unit references and
            // then the fixed UNIT, each after a blank: "<number> <unit1> <unit2> <UNIT>". A unit
            // is skipped when its kind is 0 or its text is empty.
            if (column.USE_UNIT) {
                text = FloatToTextTrimmed(v, 2);
                const auto appendUnit = [&](const QString& field, int kind, int attr) {
                    if (kind == 0)
                        return;
                    const QString unit = rowReferenceText(row, field, kind, attr);
                    if (!unit.isEmpty())
                        text += u' ' + unit;
                };
                appendUnit(column.UNIT_FIELD_NAME, column.UNIT_REF_ID, column.UNIT_REF_FIELD);
                appendUnit(column.UNIT2_FIELD_NAME, column.UNIT2_REF_ID, column.UNIT2_REF_FIELD);
                if (!column.UNIT.isEmpty())
                    text += u' ' + column.UNIT;
            } else {
                // The amount is converted by its first unit reference, and then by the second one
                // with a divisor of 0. Reference kinds 32 and 44 pass true as the last argument.
                if (column.UNIT_REF_ID != 0) {
                    const auto inverted = [](int kind) { return kind == 32 || kind == 44; };
                    ConvertAmount(fields, v, column.UNIT_FIELD_NAME, column.UNIT_REF_ID,
                                  column.RECALC_UNIT_ID, column.DIV_BY, inverted(column.UNIT_REF_ID));
                    if (column.UNIT2_REF_ID != 0)
                        ConvertAmount(fields, v, column.UNIT2_FIELD_NAME, column.UNIT2_REF_ID,
                                      column.RECALC_UNIT2_ID, 0, inverted(column.UNIT2_REF_ID));
                }
                text = FloatToTextTrimmed(v, 2);
            }
        }
    }
    // The replace list runs before the prefix and suffix are added. A text it empties gets
    // neither.
    if (!column.REPLACE_LIST.isEmpty())
        text = ApplyReplaceList(text, column.REPLACE_LIST);
    if (!text.isEmpty())
        text = column.PREFIX + text + column.SUFFIX;
    return text.replace(u'\t', QStringLiteral("    "));
}

QString TExcelExport::rowReferenceText(fb::DataSet& row, const QString& fieldName, int kind,
                                       int attribute) const {
    // An empty field name or a field the row lacks gives no unit. Units are looked up with city 0.
    if (fieldName.isEmpty() || !row.hasColumn(fieldName))
        return {};
    return References().GetValueText(0, kind, row.field(fieldName).asInt64(), attribute);
}

void TExcelExport::formatColumns(const TExcelSection& sheet, int lastRow) {
    TExcelApp& excel = *m_excel;
    int j = 0;
    for (int i = 0; i < m_columns->Count(); ++i) {
        const TExcelColumn& c = *m_columns->GetItem(i);
        if (c.GROUP_ID != 0)
            continue;
        // j counts the top-level columns and so gives each one its sheet column.
        ++j;
        TExcelRange range = excel.Range(1, j, lastRow, j);
        applySettings(sheet, QStringLiteral("колонка %1 \"%2\"").arg(j).arg(c.CAPTION), [&] {
            // The width is capped at 255. A refused value becomes a fault naming the column by
            // number and caption.
            range.SetColumnWidth(std::min(c.WIDTH, 255.0));
            // ALIGN 1 centres and 2 aligns right. Any other value aligns left.
            range.SetHorizontalAlignment(c.ALIGN == 1 ? xlCenter : c.ALIGN == 2 ? xlRight : xlLeft);
            range.SetWrapText(c.WORD_WRAP);
            applyFont(range, c.Font);
        });
    }
    // The column after the last one holds the rows' trailing blanks. With no top-level columns, j
    // is 0 and column 1 is narrowed to width 1.
    excel.Range(1, j + 1, lastRow, j + 1).SetColumnWidth(1);
}

void TExcelExport::formatHeader(const TExcelSection& sheet) {
    // Without top-level columns the header row is left unformatted.
    if (m_n == 0)
        return;
    TExcelRange header = m_excel->Range(1, 1, 1, m_n);
    header.SetHorizontalAlignment(xlCenter);
    header.SetVerticalAlignment(xlCenter);
    header.SetWrapText(true);
    applyFont(header, sheet.HeaderFont);
}

void TExcelExport::formatBlockCaptions(const TExcelSection& sheet, bool tabular) {
    // A sheet without top-level columns still formats its captions over column 1.
    const int columns = std::max(m_n, 1);
    for (int i = 0; i < m_blocks->Count(); ++i) {
        const TExcelBlock& block = *m_blocks->GetItem(i);
        // A CaptionRow of 0 means no caption row.
        if (block.CaptionRow == 0)
            continue;
        TExcelRange range = m_excel->Range(block.CaptionRow, 1, block.CaptionRow, columns);
        // On a tabular sheet the caption is merged across the top-level columns, centred and
        // wrapped. The font is set on every sheet.
        if (tabular) {
            range.SetWrapText(true);
            range.SetMergeCells(true);
            range.SetHorizontalAlignment(xlCenter);
        }
        applySettings(sheet, QStringLiteral("блок %1 \"%2\"").arg(block.Npp).arg(block.Caption),
                      [&] { applyFont(range, block.Font); });
    }
}
