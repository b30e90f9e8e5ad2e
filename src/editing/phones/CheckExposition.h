#pragma once

#include "core/ui/DVForm.h"
#include "framework/itemlist/ItemList.h"

#include <QDate>
#include <QMap>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

// The select of the stale-listing check: for each kind of offer and demand (data classes 1 to
// 10), the user's (:DBUSER_ID) records for sale whose last edit is older than today less the
// kind's sale period, or for rent older than today less its rent period. days: the periods by
// "<TABLE>_SALE" / "<TABLE>_RENT"; a missing one takes the default of its kind.
QString CheckExpositionSql(const QDate& today, const QMap<QString, int>& days);

// "Подтверждение актуальности": walks the stale records one at a time; each is confirmed as
// current, taken off the market or skipped.
class TfmCheckExposition : public TParentedForm {
    Q_OBJECT
public:
    // Loads the records; a failure is logged and shown with the error box (LoadFailed).
    explicit TfmCheckExposition(QWidget* owner);

    bool LoadFailed() const { return m_loadFailed; }
    int Count() const { return m_items.Count(); }
    int Index() const { return m_index; }
    int ItemDataClass(int index) const;
    qint64 ItemId(int index) const;

    // Shows the first record; the check box only with ask.
    void Start(bool ask);

    // "Подтвердить актуальность", "Снять предложение"/"Снять заявку", "Пропустить".
    void Confirm();
    void Deactivate();
    void Skip();
    // The double click on the description: the record's edit window (or its card).
    void OpenRecord();

    QLabel* laCount;
    QLabel* laObjectNote;
    QLabel* laContact;
    QLabel* laEditDt;
    QCheckBox* ckNotAgain;
    QPushButton* btConfirm;
    QPushButton* btDeactivate;
    QPushButton* btSkip;
    QPushButton* btCancel;

    void done(int result) override;

private:
    void showItem();
    void next();

    TekItemFieldList m_fields;
    TekItemList m_items;
    int m_index = 0;
    bool m_ask = false;
    bool m_loadFailed = false;
};

// The check as the main window runs it: nothing appears when no record is stale or the load
// failed. With ask, closing it stores the user's choice about the start-up check.
void ShowCheckExposition(QWidget* owner, bool ask);
