#pragma once

#include "framework/edit/DVControlKinds.h"

#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QToolButton;
class TControlGroupManager;
class TDualListParam;
class TGroup;
class TSubGroup;

// The field editors: each bound kind with the two operations that touch the record, Load
// (column to control) and Save (control to column, only when modified). A failure inside is
// written to the error log and answered with false.

#define DV_FIELD_EDITOR(Name, Kind)                                                                          \
    class Name : public Kind {                                                                               \
    public:                                                                                                  \
        using Kind::Kind;                                                                                    \
        bool Load() override;                                                                                \
        bool Save() override;                                                                                \
    };

DV_FIELD_EDITOR(TEFLabel, TDVLabel)
DV_FIELD_EDITOR(TEFEdit, TDVEdit)
DV_FIELD_EDITOR(TEFMemo, TDVMemo)
DV_FIELD_EDITOR(TEFSpinEdit, TDVSpinEdit)
class TEFComboBox : public TDVComboBox {
public:
    using TDVComboBox::TDVComboBox;
    bool Load() override;
    bool Save() override;
    // An item of a number field that the record does not hold.
    bool ShowsUnheldValue() const override;
};
DV_FIELD_EDITOR(TEFCheckedComboBox, TDVCheckedComboBox)
DV_FIELD_EDITOR(TEFCheckBox, TDVCheckBox)
DV_FIELD_EDITOR(TEFRadioGroup, TDVRadioGroup)
DV_FIELD_EDITOR(TEFDateEdit, TDVDateEdit)
DV_FIELD_EDITOR(TEFTimeEdit, TDVTimeEdit)
DV_FIELD_EDITOR(TEFTreeView, TDVTreeView)
DV_FIELD_EDITOR(TEFDualList, TDVDualList)
DV_FIELD_EDITOR(TEFFieldGroup, TDVFieldGroup)

#undef DV_FIELD_EDITOR

// The field editors of one window.
class TEditFieldsList : public TDVControlsList {
public:
    using TDVControlsList::TDVControlsList;

    // The editor for the control's class; EInvalidCast for a class that has none. In a
    // grouped window the editor joins the line of its control. Returns its position.
    int Add(QWidget* control, const QString& fieldName, const QString& caption = QString(),
            const TFillProc& fill = {}, bool alwaysVisible = false, quint8 flags = 0,
            bool clearWhenUnavailable = false);
    // A memo of automatic height; EInvalidCast when the control is no memo.
    int AddMemo(QWidget* memo, const QString& fieldName, const QString& caption, bool alwaysVisible,
                quint8 flags, bool clearWhenUnavailable, int minHeight, int maxHeight);
    int AddDualList(QAbstractItemView* available, QAbstractItemView* chosen, QAbstractButton* addButton,
                    QAbstractButton* removeButton, const TDVDualList::TChangeEvent& onChange,
                    const QString& fieldName, const QString& caption = QString(), const TFillProc& fill = {},
                    bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false,
                    QLineEdit* search = nullptr, const QString& prompt = QString());
    int AddFieldGroup(QWidget* edit, QWidget* captionControl, QToolButton* dropDownButton,
                      const QString& indexFieldName, const QString& caption, const QStringList& fieldNames,
                      const QStringList& captions, const std::function<void(int)>& onIndexChange,
                      bool alwaysVisible = false, quint8 flags = 0, bool clearWhenUnavailable = false);
    int AddDetail(std::unique_ptr<TDVDetail> detail, bool alwaysVisible);

    // Bindings with a column, and every detail list, in order; false at the first failure.
    bool LoadAll() override;
    // As LoadAll, for the modified bindings with a column and every detail list.
    bool SaveAll() override;
    void SetBaseDetailInfo(int agencyId, int agentId, qint64 recordId);
    void AfterClonePost();
    // Every detail's; a detail that raises is logged and the others still run.
    void AfterSave();
    void AfterCancel(bool newRecord);

    // Shows each line of the group that has something to show; with highlight, marks the
    // lines of a collapsed group that stay only because they hold values.
    void UpdateGroupVisibility(TGroup* group, bool hideEmpty, bool highlight);
    void HighlightSubGroup(TSubGroup* subGroup);

    TControlGroupManager* GroupManager = nullptr;

private:
    int append(std::unique_ptr<TDVControl> control, QWidget* groupControl);
};
