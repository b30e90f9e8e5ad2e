/*
 * Maps numeric data classes to card windows. A fixed table gives each range of class codes a
 * window class name and a card data class name. Two registries, keyed by those names, hold the
 * creators and data makers that other code registers. NewCardForm finds the row, fetches both
 * registrations and calls the creator; the other entry points wrap it.
 */
#include "cards/CardFormFactory.h"

#include <QHash>

#include <memory>

namespace {

// FindRow scans these rows in order. Codes that fall in no row, such as 12 or 14 to 20, give
// nullptr and then the not-found exception.
const TCardFormRow kCardForms[] = {
    {1, 1, "TfmCardCommerce", "TCardDataEstate"},
    {2, 2, "TfmCardCommerceDemand", "TCardDataEstate"},
    {3, 3, "TfmCardFlat", "TCardDataEstate"},
    {4, 4, "TfmCardFlatDemand", "TCardDataEstate"},
    {5, 5, "TfmCardHouse", "TCardDataEstate"},
    {6, 6, "TfmCardHouseDemand", "TCardDataEstate"},
    {7, 7, "TfmCardGarage", "TCardDataEstate"},
    {8, 8, "TfmCardGarageDemand", "TCardDataEstate"},
    {9, 9, "TfmCardLand", "TCardDataEstate"},
    {10, 10, "TfmCardLandDemand", "TCardDataEstate"},
    {11, 11, "TfmCardContact", "TCardDataContact"},
    {13, 13, "TfmCardCompany", "TCardDataCompany"},
    // The whole range: its even codes name no class and still give an advert card.
    {21, 29, "TfmCardOwn", "TCardDataOwn"},
};

// Function-local statics are built on their first call, so registration works whatever the order
// of static initialization.
QHash<QString, TCardFormCreator>& formCreators() {
    static QHash<QString, TCardFormCreator> creators;
    return creators;
}

QHash<QString, TCardDataMaker>& dataMakers() {
    static QHash<QString, TCardDataMaker> makers;
    return makers;
}

[[noreturn]] void notFound(int dataClass) {
    throw ECardFormFactoryException(QStringLiteral("Not found CardForm for DataClass=%1").arg(dataClass));
}

} // namespace

const TCardFormRow* TCardFormFactory::FindRow(int dataClass) {
    for (const TCardFormRow& row : kCardForms)
        if (dataClass >= row.First && dataClass <= row.Last)
            return &row;
    return nullptr;
}

void TCardFormFactory::RegisterForm(const QString& formClass, TCardFormCreator creator) {
    if (creator)
        formCreators().insert(formClass, std::move(creator));
    else
        formCreators().remove(formClass);
}

void TCardFormFactory::RegisterData(const QString& cardDataClass, TCardDataMaker maker) {
    if (maker)
        dataMakers().insert(cardDataClass, std::move(maker));
    else
        dataMakers().remove(cardDataClass);
}

TCardForm* TCardFormFactory::NewCardForm(int dataClass, bool forPdf, QWidget* owner, qint64 id) {
    const TCardFormRow* row = FindRow(dataClass);
    if (!row)
        notFound(dataClass);
    const TCardFormCreator creator = formCreators().value(QLatin1String(row->FormClass));
    const TCardDataMaker maker = dataMakers().value(QLatin1String(row->CardDataClass));
    if (!creator || !maker)
        notFound(dataClass);
    // The requested code is passed on, not the row's first code: 24 finds row 21–29 and builds
    // TfmCardOwn with DataClass 24.
    return creator(TFormManager::instance(), owner, forPdf, id, DataClass(dataClass), maker);
}

TCardForm* TCardFormFactory::CreateCardForm(int dataClass, qint64 id) {
    return NewCardForm(dataClass, false, nullptr, id);
}

bool TCardFormFactory::CreateCardDocument(QWidget* owner, int dataClass, TCardDocumentFormat format, qint64 id) {
    // The window is held by unique_ptr, so it is freed when BuildDocument returns or throws. Only
    // cdfPdf makes it a PDF window.
    const std::unique_ptr<TCardForm> form(NewCardForm(dataClass, format == cdfPdf, owner, id));
    return form->BuildDocument(format);
}
