// A small kind editor for the tests of the estate frames: the deal boxes, a flat's total area
// and new-building mark, a currency label, and the frames that the test asks for, over the
// record tables of every estate class.
#pragma once

#include "editing/RecordEditing.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/estate/EditFormEstate.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QLabel>

#include <functional>

// An estate editor for data classes 1 to 10 whose frames come from the static MakeFrames hook, so
// one editor type serves the tests of every frame.
class TTestFramesForm : public TEditFormEstate {
public:
    // Makes the frames of the next form (AddFrame through Add).
    using TMaker = std::function<void(TTestFramesForm&)>;
    // Shared by every instance, so set it before opening a form. CreateKindForm calls it once the
    // fixed controls exist, and Unregister resets it so it does not carry into the next test.
    static inline TMaker MakeFrames;

    TTestFramesForm(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id, qint64 cloneSourceId,
                    DataClass dataClass)
        : TEditFormEstate(manager, takeOver, sourceByte, id, cloneSourceId, dataClass, Source(dataClass)) {}

    // Selects only the record's own columns, without the mark join that the other test editors
    // use.
    static TRecordSource Source(DataClass dataClass) {
        const QString table = DataClassToTableName(dataClass);
        return {QStringLiteral("SELECT m.* FROM %1 m WHERE m.ID=:ID").arg(table), table};
    }

    static void Register() {
        // Registers data classes 1 to 10 inclusive, and Unregister walks the same range.
        for (DataClass dc = 1; dc <= 10; ++dc)
            SetEditFormMaker(dc, [dc](TFormManager& manager, bool takeOver, quint8 sourceByte, qint64 cloneSourceId,
                                      qint64 id) -> TEditFormBase* {
                return Create<TTestFramesForm>(&manager, takeOver, sourceByte, id, cloneSourceId, dc);
            });
    }
    static void Unregister() {
        for (DataClass dc = 1; dc <= 10; ++dc)
            SetEditFormMaker(dc, {});
        MakeFrames = {};
    }

    template <class TFrame> TFrame* Add(const QString& title) {
        // Names each group gb plus the number of frames already added, so the first is gb0 and the
        // second gb1.
        return AddFrame<TFrame>(QStringLiteral("gb") + QString::number(Frames().size()), title);
    }
    // Returns the first frame whose runtime type is TFrame, or null when no frame has that type.
    template <class TFrame> TFrame* Frame() const {
        for (TEditFrame* f : Frames())
            if (auto* frame = qobject_cast<TFrame*>(f))
                return frame;
        return nullptr;
    }

    QCheckBox* ckSale = nullptr;
    QCheckBox* ckRent = nullptr;
    QCheckBox* ckNot = nullptr;
    TSpinEdit* edSQUARE_HOUSE = nullptr;
    QCheckBox* ckNEW_BUILDING = nullptr;
    QLabel* laCurrency = nullptr;

protected:
    // The currency label goes into the deal line and is handed to SetCurrencyLabel before
    // MakeFrames runs, so frames made there find it already set. The area and new-building
    // controls exist only for flats.
    void CreateKindForm() override {
        TPanel* deals = AddGroup(QStringLiteral("gbOfferType"),
                                 IsOffer() ? QStringLiteral("Тип предложения") : QStringLiteral("Тип заявки"));
        ckSale = new QCheckBox(IsOffer() ? QStringLiteral("Продажа") : QStringLiteral("Купить"), deals);
        ckSale->setObjectName(QStringLiteral("ckActive_Sale"));
        ckRent = new QCheckBox(IsOffer() ? QStringLiteral("Аренда") : QStringLiteral("Арендовать"), deals);
        ckRent->setObjectName(QStringLiteral("ckActive_Rent"));
        QList<QWidget*> line{ckSale, ckRent};
        if (IsOffer()) {
            ckNot = new QCheckBox(QStringLiteral("Архив"), deals);
            ckNot->setObjectName(QStringLiteral("ckActive_Not"));
            line << ckNot;
        }
        laCurrency = new QLabel(deals);
        laCurrency->setObjectName(QStringLiteral("laCurrency"));
        line << laCurrency;
        AddEditLine(deals, line);
        if (GetDataClass() == DC_FLAT) {
            edSQUARE_HOUSE = new TSpinEdit(deals);
            edSQUARE_HOUSE->setObjectName(QStringLiteral("edSQUARE_HOUSE"));
            edSQUARE_HOUSE->setMinimumWidth(80);
            ckNEW_BUILDING = new QCheckBox(QStringLiteral("Новостройка"), deals);
            ckNEW_BUILDING->setObjectName(QStringLiteral("ckNEW_BUILDING"));
            AddEditLine(deals, {new QLabel(QStringLiteral("Общая площадь:"), deals), edSQUARE_HOUSE, ckNEW_BUILDING});
        }
        SetCurrencyLabel(laCurrency);
        if (MakeFrames)
            MakeFrames(*this);
    }

    // The area pair is bound only when the flat controls exist. Clicking the new-building box
    // refreshes the frames through UpdateControls.
    void BindKindFields() override {
        TEditDataEstate* data = EstateEditData();
        data->AddField(ckSale, QStringLiteral("ACTIVE_SALE"), ckSale->text(), {}, true);
        data->AddField(ckRent, QStringLiteral("ACTIVE_RENT"), ckRent->text(), {}, true);
        if (ckNot)
            data->AddField(ckNot, QStringLiteral("ACTIVE_NOT"), ckNot->text(), {}, true);
        if (edSQUARE_HOUSE) {
            data->AddField(edSQUARE_HOUSE, QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь"), {}, true);
            data->AddField(ckNEW_BUILDING, QStringLiteral("NEW_BUILDING"), ckNEW_BUILDING->text(), {}, true);
            SetControlHandler(ckNEW_BUILDING, TControlEventKind::Click, [this](QObject*) { UpdateControls(); });
        }
    }

public:
    // Only refreshes the frames; this editor has no controls of its own to update.
    void UpdateControls() override { RefreshFrames(); }
};
