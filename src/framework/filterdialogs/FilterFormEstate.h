#pragma once

#include "core/base/DataClasses.h"
#include "framework/filterdialogs/FilterFrames.h"
#include "framework/filterform/FilterForm.h"
#include "framework/filterform/FilterItemTable.h"

#include <QStringList>

#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class TFilterEditItem;

// Fields that only make sense in some sections: prices for sale, rents for rent.
enum class TFieldGroup { None, Price, Rent };

// One row of an estate dialog's item table: the builder's row, whose Caption is the label
// shown, with what the builder does not know.
struct TEstateItem {
    TFilterItemRow Row;
    // The name of the item in the invalid-fields message when it differs from the label;
    // an empty one: the item is never named and does not stop the apply.
    std::optional<QString> ItemCaption{};
    bool Whole = false; // spin edits of whole numbers
    QString Label{};    // a label before a line that starts with a check box
    TFieldGroup Group = TFieldGroup::None;
};

// The items of a dialog before and after the location frame's; the options and history
// frames follow the last.
struct TEstateDialogTable {
    std::vector<TEstateItem> Head;
    std::vector<TEstateItem> Tail;
};

// The base of the estate filter dialogs: the scroll box with the dialog's own items around
// the location frame, the options and history frames, and the buttons. Its hooks call the
// frames' and then the dialog's own steps.
class TFilterFormEstate : public TFilterForm {
    Q_OBJECT
public:
    // section: 1 active, 2 sale, 3 rent, 4 archive.
    TFilterFormEstate(QWidget* owner, TFilterValueList* values, quint8 dataClass, quint8 section,
                      quint8 fillParam);
    ~TFilterFormEstate() override;

    // The parent location of the lists: the real city selected, else the region, else 0.
    // The lists depending on it refill when it changes.
    void SetLocationParent(QComboBox* region, QComboBox* city);
    void UpdateControls() override;

    bool IsDemand() const { return IsDemandDataClass(DataClass); }
    quint8 Section() const { return SubClass; }

    // The item of a field; nullptr when none.
    TFilterEditItem* ItemOf(const QString& field) const;
    // A control the tables made; EInvalidArgument when missing.
    template <typename T> T* Control(const QString& name) const {
        return static_cast<T*>(control(name, T::staticMetaObject));
    }
    // Names the item in the invalid-fields message (once) and focuses the control when
    // nothing has the focus yet.
    void MarkInvalid(const QString& caption, QWidget* focus);

    TfrFilterLocation* Location = nullptr;
    TfrFilterObjectOptions* Options = nullptr;
    TfrFilterObjectHistory* History = nullptr;
    QWidget* pnHead = nullptr;
    QWidget* pnLocation = nullptr;
    QWidget* pnTail = nullptr;
    QWidget* pnOptions = nullptr;
    QWidget* pnHistory = nullptr;
    QPushButton* btClear = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    // Makes the controls of the dialog's table; the derived dialogs call it in their
    // constructor.
    void BuildTable(TEstateDialogTable table);
    // The conditions that the dialog's own steps add rather than its items: those added
    // before the frames' apply follow every item's, those added after it come last, each in
    // the order given, whatever the place where their controls were registered.
    void SetAddedConditions(QStringList beforeFrames, QStringList afterFrames);

    void RegisterItems() override;
    void AfterFill() override;
    void BeforeLoad() override;
    void AfterLoad() override;
    void AfterValidate() override;
    void AfterApply() override;
    void AfterClear() override;
    void FirstShown() override;

    // The dialog's own steps.
    virtual void DialogAfterFill() {}
    virtual void DialogAfterLoad() {}
    virtual void DialogAfterValidate() {}
    // Before the frames' apply, after the common rewrite.
    virtual void DialogApplyBeforeFrames() {}
    virtual void DialogAfterApply() {}
    virtual void DialogAfterClear() {}
    virtual void DialogUpdateControls() {}

private:
    QWidget* control(const QString& name, const QMetaObject& cls) const;
    void enableSectionFields();
    void apply();

    TEstateDialogTable m_table;
    std::vector<TFilterItemRow> m_headRows;
    std::vector<TFilterItemRow> m_tailRows;
    QStringList m_addedBeforeFrames;
    QStringList m_addedAfterFrames;
};
