// The least kind editor the estate window needs, over the demo's flats (offers) and flat demands,
// for the tests of the window itself: the deal boxes, the rooms (a matching-relevant field), a
// group of a note and the house number (a default edit field of the demo agency's flats), the
// region and city, and, for offers, a price frame whose check is the window's price question.
// Each step the window runs on the frame is written down in `Steps`.
#pragma once

#include "core/data/ReferenceStrings.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EditFrame.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/estate/EditFormEstate.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// A one-line price frame whose hooks only append their name to Steps, except CheckValues, which
// runs the editor's real price check. Tests read Steps to see which frame hooks the window calls
// and in what order.
class TTestPriceFrame : public TEditFrameEstate {
public:
    TTestPriceFrame(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& tr)
        : TEditFrameEstate(panel, id, dataClass, tr) {
        edPRICE_FULL = new TSpinEdit(this);
        // The object names match the field names that BindFields binds.
        edPRICE_FULL->setObjectName(QStringLiteral("edPRICE_FULL"));
        edPRICE_FULL->setMinimumWidth(120);
        cbPRICE_CURRENCY_ID = new QComboBox(this);
        cbPRICE_CURRENCY_ID->setObjectName(QStringLiteral("cbPRICE_CURRENCY_ID"));
        AddEditLine(this, {new QLabel(QStringLiteral("Цена:"), this), edPRICE_FULL, cbPRICE_CURRENCY_ID});
    }

    void BindFields() override {
        // Binds through the owning estate editor's edit data, so the price fields join the
        // record's field list. The currency combo is filled from a generic reference list.
        TEditDataEstate* data = EstateEditor()->EstateEditData();
        data->AddField(edPRICE_FULL, QStringLiteral("PRICE_FULL"), QStringLiteral("Цена"));
        data->AddField(cbPRICE_CURRENCY_ID, QStringLiteral("PRICE_CURRENCY_ID"), QStringLiteral("Валюта"),
                       TReferenceStrings::Generic(31));
        Steps << QStringLiteral("BindFields");
    }
    // Registers the frame's group with the editor's scroll navigator.
    void AddNavigatorNodes() override { EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer()); }
    void SetObjectId(qint64 id) override {
        // The base call updates the frame's id before the step is noted.
        TEditFrameEstate::SetObjectId(id);
        Steps << QStringLiteral("SetObjectId");
    }
    void AfterLoad(TEditDataSet&) override { Steps << QStringLiteral("AfterLoad"); }
    // Notes the flags value in the step and always returns true.
    bool Validate(bool, quint8 flags) override {
        Steps << QStringLiteral("Validate %1").arg(flags);
        return true;
    }
    // Its answer is CheckPrice's, given the currency combo, the price edit and two limits. The
    // window's price question is therefore whatever this check returns.
    bool CheckValues() override {
        Steps << QStringLiteral("CheckValues");
        return EstateEditor()->CheckPrice(cbPRICE_CURRENCY_ID, edPRICE_FULL, 100000000, 100000);
    }
    // Like Validate, it always returns true, so among this frame's hooks only CheckValues can
    // return false.
    bool BeforePost() override {
        Steps << QStringLiteral("BeforePost");
        return true;
    }
    void AfterSave() override { Steps << QStringLiteral("AfterSave"); }
    void AfterCancel() override { Steps << QStringLiteral("AfterCancel"); }

    TSpinEdit* edPRICE_FULL;
    QComboBox* cbPRICE_CURRENCY_ID;
    // Hook names in call order, for example BindFields followed by SetObjectId. Nothing in the
    // frame clears it.
    QStringList Steps;
};

// A flat or flat-demand editor whose form depends on IsOffer. Offers get an archive box, a rooms
// group and the price frame, while demands get only the deal boxes and the location group.
class TTestEditEstateForm : public TEditFormEstate {
public:
    TTestEditEstateForm(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId,
                        DataClass dataClass)
        : TEditFormEstate(manager, takeOver, sourceByte, id, cloneSourceId, dataClass, Source(dataClass)) {
        // These four fields are the matching-relevant ones. PRICE_FULL is bound by the price
        // frame, so for demands no control carries it.
        MatchRelevantFields = {QStringLiteral("ACTIVE_SALE"), QStringLiteral("ACTIVE_RENT"),
                               QStringLiteral("ROOM_COUNT"), QStringLiteral("PRICE_FULL")};
    }

    // Loads one record by :ID with every column of the class's table, plus MARK_COLOR for the
    // current user and data class. The LEFT JOIN keeps records that carry no mark, and the second
    // member is the bare table name.
    static TRecordSource Source(DataClass dataClass) {
        const QString table = DataClassToTableName(dataClass);
        return {QStringLiteral("SELECT m.*, om.MARK_COLOR FROM %1 m LEFT JOIN V_OBJECT_MARK om ON "
                               "om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID "
                               "WHERE m.ID=:ID")
                    .arg(table),
                table};
    }

    // The editor of flats and of flat demands for the window manager.
    static void Register() {
        // Installs a maker for each of the two data classes. The maker receives the clone source
        // before the id, and Create passes them in the constructor's order.
        for (const DataClass dc : {DC_FLAT, DC_FLAT_DEMAND})
            SetEditFormMaker(dc, [dc](TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                      qint64 id) -> TEditFormBase* {
                return Create<TTestEditEstateForm>(&manager, takeOver, sourceByte, id, cloneSourceId, dc);
            });
    }
    static void Unregister() {
        // An empty maker removes the registration.
        SetEditFormMaker(DC_FLAT, {});
        SetEditFormMaker(DC_FLAT_DEMAND, {});
    }

    // Every control stays null until CreateKindForm builds it, and ckNot, edROOM_COUNT and
    // PriceFrame stay null for demands.
    QCheckBox* ckSale = nullptr;
    QCheckBox* ckRent = nullptr;
    QCheckBox* ckNot = nullptr;
    TSpinEdit* edROOM_COUNT = nullptr;
    QLineEdit* edNOTE_ADDITION = nullptr;
    QLineEdit* edBUILDING_NUM = nullptr;
    QComboBox* cbREGION_ID = nullptr;
    QComboBox* cbCITY_ID = nullptr;
    TTestPriceFrame* PriceFrame = nullptr;
    // Counts UpdateControls calls, so tests can see how often the window refreshes.
    int ControlUpdates = 0;

protected:
    // Builds the groups in a fixed order: the deals, then the rooms for offers, then the location
    // with region, city, house and note, then the price frame for offers. The labels switch
    // between offer and demand wording.
    void CreateKindForm() override {
        TPanel* deals = AddGroup(QStringLiteral("gbOfferType"),
                                 IsOffer() ? QStringLiteral("Тип предложения") : QStringLiteral("Тип заявки"));
        ckSale = new QCheckBox(IsOffer() ? QStringLiteral("Продажа") : QStringLiteral("Купить"), deals);
        ckSale->setObjectName(QStringLiteral("ckActive_Sale"));
        ckRent = new QCheckBox(IsOffer() ? QStringLiteral("Аренда") : QStringLiteral("Арендовать"), deals);
        ckRent->setObjectName(QStringLiteral("ckActive_Rent"));
        QList<QWidget*> boxes{ckSale, ckRent};
        if (IsOffer()) {
            ckNot = new QCheckBox(QStringLiteral("Архив"), deals);
            ckNot->setObjectName(QStringLiteral("ckActive_Not"));
            boxes << ckNot;
        }
        AddEditLine(deals, boxes);

        if (IsOffer()) {
            TPanel* rooms = AddGroup(QStringLiteral("gbRoomCount"), QStringLiteral("Число комнат"));
            edROOM_COUNT = new TSpinEdit(rooms);
            edROOM_COUNT->setObjectName(QStringLiteral("edROOM_COUNT"));
            edROOM_COUNT->setMinimumWidth(60);
            AddEditLine(rooms, {new QLabel(QStringLiteral("Число комнат:"), rooms), edROOM_COUNT});
        }

        TPanel* place = AddGroup(QStringLiteral("gbLocation"), QStringLiteral("Местоположение"));
        cbREGION_ID = new QComboBox(place);
        cbREGION_ID->setObjectName(QStringLiteral("cbREGION_ID"));
        cbCITY_ID = new QComboBox(place);
        cbCITY_ID->setObjectName(QStringLiteral("cbCITY_ID"));
        AddEditLine(place, {new QLabel(QStringLiteral("Регион:"), place), cbREGION_ID});
        AddEditLine(place, {new QLabel(QStringLiteral("Город:"), place), cbCITY_ID});
        edBUILDING_NUM = new QLineEdit(place);
        edBUILDING_NUM->setObjectName(QStringLiteral("edBUILDING_NUM"));
        AddEditLine(place, {new QLabel(QStringLiteral("Дом:"), place), edBUILDING_NUM});
        edNOTE_ADDITION = new QLineEdit(place);
        edNOTE_ADDITION->setObjectName(QStringLiteral("edNOTE_ADDITION"));
        AddEditLine(place, {new QLabel(QStringLiteral("Примечание:"), place), edNOTE_ADDITION});

        if (IsOffer())
            PriceFrame = AddFrame<TTestPriceFrame>(QStringLiteral("gbFinancial"), QStringLiteral("Финансовые условия"));
    }

    // ckNot and edROOM_COUNT exist only for offers, so they are bound only then. The region and
    // city combos take their items from reference fill functions.
    void BindKindFields() override {
        TEditDataEstate* data = EstateEditData();
        data->AddField(ckSale, QStringLiteral("ACTIVE_SALE"), ckSale->text(), {}, true);
        data->AddField(ckRent, QStringLiteral("ACTIVE_RENT"), ckRent->text(), {}, true);
        if (ckNot)
            data->AddField(ckNot, QStringLiteral("ACTIVE_NOT"), ckNot->text(), {}, true);
        if (IsOffer())
            data->AddField(edROOM_COUNT, QStringLiteral("ROOM_COUNT"), QStringLiteral("Число комнат"));
        data->AddField(cbREGION_ID, QStringLiteral("REGION_ID"), QStringLiteral("Регион"),
                       &TReferenceStrings::FillRegions);
        data->AddField(cbCITY_ID, QStringLiteral("CITY_ID"), QStringLiteral("Город"), &TReferenceStrings::FillCities);
        data->AddField(edBUILDING_NUM, QStringLiteral("BUILDING_NUM"), QStringLiteral("Дом"));
        data->AddField(edNOTE_ADDITION, QStringLiteral("NOTE_ADDITION"), QStringLiteral("Примечание"));
    }

public:
    // Counts the call first, then lets every frame refresh.
    void UpdateControls() override {
        ++ControlUpdates;
        RefreshFrames();
    }
};
