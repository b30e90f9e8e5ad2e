/*
 * Connects the cards to the rest of the application through its shared hooks: the maps, the Word
 * and PDF document makers, each card kind's registration, the editors' photo viewer and the card
 * form and document factories. A document maker, photo viewer or record view set before this call
 * is kept. The two factories are chained instead: each tries the card factory first and passes to
 * the factory that was there before.
 */
#include "cards/Cards.h"

#include "cards/CardDocumentPdf.h"
#include "cards/CardContact.h"
#include "cards/CardDemand.h"
#include "cards/CardDocumentWord.h"
#include "cards/CardFormFactory.h"
#include "cards/CardOffer.h"
#include "cards/CardOwn.h"
#include "cards/ObjectView.h"
#include "cards/PhotoGallery.h"
#include "cards/maps/MapWindow.h"
#include "core/base/ErrorLog.h"
#include "editing/base/EditingServices.h"
#include "platform/MessageBox.h"

void RegisterCards() {
    RegisterMaps();
    TCardDocumentMakers documents = CardDocumentMakers();
    // Only a missing maker is filled, so one set earlier stays.
    if (!documents.Word)
        documents.Word = [](TCardData& data, QWidget* owner) { return std::make_unique<TCardDocumentWord>(data, owner); };
    if (!documents.Pdf)
        documents.Pdf = [](TCardData& data, const QString& fileName, QWidget* owner) {
            return std::make_unique<TCardDocumentPdf>(data, fileName, owner);
        };
    SetCardDocumentMakers(std::move(documents));
    RegisterObjectCards();
    RegisterOfferCards();
    RegisterDemandCards();
    RegisterOwnCard();

    // The editors' photo lists open the cards' viewer on every kind of the record's photos.
    TEditingServices editing = EditingServices();
    if (!editing.ShowObjectPhotoGallery)
        editing.ShowObjectPhotoGallery = [](QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                                            qint64 objectId) {
            ShowObjectPhotoGallery(owner, dataClass, tr, photoId, objectId);
        };
    SetEditingServices(std::move(editing));

    TFormFactories factories = FormFactories();
    // The previous factory is captured by value before it is replaced, so the new one can hand on
    // classes it has no card for.
    auto otherCards = factories.CreateCardForm;
    factories.CreateCardForm = [otherCards](TFormManager& manager, DataClass dataClass,
                                            qint64 id) -> TCardFormBase* {
        try {
            return TCardFormFactory::CreateCardForm(dataClass, id);
        } catch (const ECardFormFactoryException& e) {
            if (otherCards)
                return otherCards(manager, dataClass, id);
            WriteErrorLog(e);
            return nullptr;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ShowErrorMessage(manager.MainWindow());
            return nullptr;
        }
    };
    auto otherDocuments = factories.CreateCardDocument;
    factories.CreateCardDocument = [otherDocuments](QWidget* opener, int format, qint64 id, DataClass dataClass) {
        try {
            // The hook passes format as a plain int, which is cast to the card factory's format
            // type.
            return TCardFormFactory::CreateCardDocument(opener, dataClass, TCardDocumentFormat(format), id);
        } catch (const ECardFormFactoryException& e) {
            if (otherDocuments)
                return otherDocuments(opener, format, id, dataClass);
            WriteErrorLog(e);
            return false;
        } catch (const std::exception& e) {
            WriteErrorLog(e);
            ShowErrorMessage(opener);
            return false;
        }
    };
    // Filled only when no record view is set.
    if (!factories.RecordObjectView)
        factories.RecordObjectView = RecordObjectView;
    SetFormFactories(std::move(factories));
}
