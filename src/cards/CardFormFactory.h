#pragma once

#include "cards/CardForm.h"

#include <functional>

// The factory's own failure: a data class without a card.
DV_DECLARE_EXCEPTION(ECardFormFactoryException, Exception)

// Makes the card window of a class of the table with its card model.
using TCardFormCreator = std::function<TCardForm*(TFormManager* manager, QWidget* owner, bool forPdf, qint64 id,
                                                  DataClass dataClass, const TCardDataMaker& makeData)>;

template <class Form>
TCardFormCreator CardFormCreator() {
    return [](TFormManager* manager, QWidget* owner, bool forPdf, qint64 id, DataClass dataClass,
              const TCardDataMaker& makeData) -> TCardForm* {
        return new Form(manager, owner, forPdf, id, dataClass, makeData);
    };
}

// One row of the table: the data classes First to Last, the card window class and the card
// data class that go with them.
struct TCardFormRow {
    int First;
    int Last;
    const char* FormClass;
    const char* CardDataClass;
};

// Every card window is made here. The table is fixed; the card windows and card models are
// registered under their class names by the parts of the program that build them.
class TCardFormFactory {
public:
    // The row of a data class; nullptr outside the table.
    static const TCardFormRow* FindRow(int dataClass);
    // An empty creator or maker takes the registration back.
    static void RegisterForm(const QString& formClass, TCardFormCreator creator);
    static void RegisterData(const QString& cardDataClass, TCardDataMaker maker);

    // The card window of the class, not shown; ECardFormFactoryException "Not found
    // CardForm for DataClass=<n>" for a class outside the table or one not registered.
    static TCardForm* NewCardForm(int dataClass, bool forPdf, QWidget* owner, qint64 id);
    // A card for the screen: no owner, not for PDF.
    static TCardForm* CreateCardForm(int dataClass, qint64 id);
    // Builds the document in a hidden card window that is freed whatever happens; its success.
    static bool CreateCardDocument(QWidget* owner, int dataClass, TCardDocumentFormat format, qint64 id);
};
