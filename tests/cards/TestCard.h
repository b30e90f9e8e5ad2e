// A small card for the tests: its select and its lines are what the test gives it.
#pragma once

#include "cards/CardFormFactory.h"

#include <QList>
#include <QString>

#include <functional>

class TTestCardData : public TCardData {
public:
    using TCardData::TCardData;
    // "Тест " and the select's NAME column.
    void MakeTitle() override;
    // Names starting with "HIDDEN" are hidden as an openness level hides them.
    bool IsFieldVisible(const QString& fieldName) const override;
};

class TTestCardForm : public TCardForm {
    Q_OBJECT
public:
    TTestCardForm(TFormManager* manager, QWidget* owner, bool forPdf, qint64 id, DataClass dataClass,
                  const TCardDataMaker& makeData);
    ~TTestCardForm() override;

    void BuildItems() override;
    void SetCaption() override;

    // The card's select (with :ID) and lines; the defaults read literals.
    static QString Sql;
    static std::function<void(TTestCardForm& card)> Lines;
    // ForPdf of every card made, and how many are alive.
    static QList<bool> ForPdfMade;
    static int Alive;
    // Raised by SetCaption, outside the model's own handling.
    static bool CaptionFails;
};

// Registers the test card under the row of the data class; Unregister takes it back.
void RegisterTestCard(int dataClass);
void UnregisterTestCard(int dataClass);
