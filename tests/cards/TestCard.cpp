/*
 * Gives the tests a card form whose select, lines and caption failure come from static fields, and
 * registers it in the card factory under a data class's row. Each constructor takes its data set's
 * SQL from Sql, appends its forPdf to ForPdfMade and raises Alive, which the destructor lowers, so
 * a test can see how cards were made and how many live. BuildItems hands the card to Lines when
 * one is set. SetCaption throws before the base caption while CaptionFails is true.
 */
#include "TestCard.h"

#include "firebird/DataSet.h"

// The default select echoes the :ID parameter as ID with a fixed NAME from the one-row
// RDB$DATABASE, so the card needs no table.
QString TTestCardForm::Sql = QStringLiteral(
    "SELECT CAST(:ID AS BIGINT) AS ID, CAST('Запись' AS VARCHAR(20)) AS NAME FROM RDB$DATABASE");
std::function<void(TTestCardForm&)> TTestCardForm::Lines;
QList<bool> TTestCardForm::ForPdfMade;
int TTestCardForm::Alive = 0;
bool TTestCardForm::CaptionFails = false;

void TTestCardData::MakeTitle() {
    Title = QStringLiteral("Тест ") + DataSet->field(QStringLiteral("NAME")).asString();
}

bool TTestCardData::IsFieldVisible(const QString& fieldName) const {
    return !fieldName.startsWith(QLatin1String("HIDDEN"));
}

TTestCardForm::TTestCardForm(TFormManager* manager, QWidget* owner, bool forPdf, qint64 id, DataClass dataClass,
                             const TCardDataMaker& makeData)
    : TCardForm(manager, owner, forPdf, id, dataClass, makeData) {
    DataSet()->setSql(Sql);
    ForPdfMade << forPdf;
    ++Alive;
}

TTestCardForm::~TTestCardForm() {
    --Alive;
}

void TTestCardForm::BuildItems() {
    if (Lines)
        Lines(*this);
}

void TTestCardForm::SetCaption() {
    if (CaptionFails)
        throw EInvalidOperation(QStringLiteral("caption failed"));
    TCardForm::SetCaption();
}

void RegisterTestCard(int dataClass) {
    const TCardFormRow* row = TCardFormFactory::FindRow(dataClass);
    TCardFormFactory::RegisterForm(QLatin1String(row->FormClass), CardFormCreator<TTestCardForm>());
    TCardFormFactory::RegisterData(QLatin1String(row->CardDataClass),
                                   [](QWidget* owner, bool forPdf, qint64 id, DataClass dc, QTreeView* tree,
                                      fb::DataSet* ds) -> std::unique_ptr<TCardData> {
                                       return std::make_unique<TTestCardData>(owner, forPdf, id, dc, tree, ds);
                                   });
}

void UnregisterTestCard(int dataClass) {
    const TCardFormRow* row = TCardFormFactory::FindRow(dataClass);
    // Registering empty makers under the same row names takes the test card back out of the
    // factory.
    TCardFormFactory::RegisterForm(QLatin1String(row->FormClass), {});
    TCardFormFactory::RegisterData(QLatin1String(row->CardDataClass), {});
}
