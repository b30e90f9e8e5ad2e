// The least editor a record needs, over the demo's flats, for the tests of the edit window: the
// record with its message flag and the user's mark, the code (required) and the note bound, a
// new row filled as the kind editors fill it, and "Клонировать" inserted after "Сохранить" as the
// estate editors insert it.
#pragma once

#include "core/data/CurrentUser.h"
#include "editing/RecordEditing.h"
#include "editing/base/EditFormObject.h"
#include "framework/edit/EditDataSet.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>

class TTestEditFlatForm : public TEditFormObject {
public:
    // withCommentFlag: the select reads HAVE_COMMENT.
    TTestEditFlatForm(TFormManager* manager, bool takeOver, quint8 sourceByte, qint64 id,
                      qint64 cloneSourceId, bool withCommentFlag = true)
        : TEditFormObject(manager, QStringLiteral("ESTATE"), takeOver, sourceByte, id, cloneSourceId, 1,
                          DC_FLAT, Source(withCommentFlag), EditDataOf<TEditDataEstate>()) {}

    static TRecordSource Source(bool withCommentFlag) {
        return {
            QStringLiteral("SELECT m.*, om.MARK_COLOR%1 FROM FLAT m LEFT JOIN V_OBJECT_MARK om ON "
                           "om.DBUSER_ID=:DBUSER_ID and om.DATA_CLASS=:DATA_CLASS and om.OBJECT_ID=m.ID%2 "
                           "WHERE m.ID=:ID")
                .arg(withCommentFlag ? QStringLiteral(", cmnt.HAVE HAVE_COMMENT") : QString(),
                     withCommentFlag
                         ? QStringLiteral(" LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.ID) cmnt ON 1=1")
                         : QString()),
            QStringLiteral("FLAT")};
    }

    // The editor of flats for the window manager.
    static void Register(bool withCommentFlag = true) {
        SetEditFormMaker(DC_FLAT,
                         [withCommentFlag](TFormManager& manager, bool takeOver, quint8 sourceByte,
                                           qint64 cloneSourceId, qint64 id) -> TEditFormBase* {
                             return Create<TTestEditFlatForm>(&manager, takeOver, sourceByte, id,
                                                              cloneSourceId, withCommentFlag);
                         });
    }

    QLineEdit* edCODE = nullptr;
    QLineEdit* edNOTE_ADDITION = nullptr;

protected:
    void BuildActions() override {
        TEditFormObject::BuildActions();
        AddToolbarItem(1, QStringLiteral("Клонировать"), 17, [this] { Clone(); })->setObjectName("acClone");
    }
    void FormCreate() override {
        auto* form = new QFormLayout(Body());
        edCODE = new QLineEdit(Body());
        edCODE->setObjectName(QStringLiteral("edCODE"));
        edNOTE_ADDITION = new QLineEdit(Body());
        edNOTE_ADDITION->setObjectName(QStringLiteral("edNOTE_ADDITION"));
        form->addRow(QStringLiteral("Код"), edCODE);
        form->addRow(QStringLiteral("Примечание"), edNOTE_ADDITION);
        EditData()->OnNewRecord = [this](bool) {
            TEditDataSet& ds = DataSet();
            ds.Set(QStringLiteral("ID"), EditData()->RecordId);
            ds.Set(QStringLiteral("AGENT_ID"), CurrentUser().Id);
            ds.Set(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
            ds.Set(QStringLiteral("FILIAL_ID"), CurrentUser().FilialId);
            return true;
        };
    }
    void FormShow() override {
        EditData()->AddField(edCODE, QStringLiteral("CODE"), QStringLiteral("Код"), {}, false, dcfRequired);
        EditData()->AddField(edNOTE_ADDITION, QStringLiteral("NOTE_ADDITION"), QStringLiteral("Примечание"));
    }
};
