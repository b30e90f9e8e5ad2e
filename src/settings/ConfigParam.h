#pragma once

#include "core/base/IdList.h"
#include "core/data/ReferenceStrings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QTreeWidget>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QTreeView;
class QTreeWidgetItem;
class QWidget;
class TDM;
class TTreeViewParam;
class TConfigParamList;

// Where a setting lives.
enum TConfigStorage : quint8 {
    csConfig = 0,       // CONFIG: this installation
    csUserConfig = 1,   // DBUSER_CONFIG: the logged-in user
    csAgencyConfig = 2, // CONFIG_AGENCY: the agency, sent to the server when saved
};

// One control (or none) bound to one settings row: the stored text is put into the
// control without counting as a change, the user's change marks the binding modified,
// and only a modified binding is written back.
class TConfigParam : public QObject {
    Q_OBJECT
public:
    // A tree view gets a check tree of the given kind (check boxes unless told otherwise).
    TConfigParam(TConfigParamList& list, TConfigStorage storage, const QString& section, const QString& param,
                 QWidget* control, TReferenceStrings::TFillProc fill, const QString& def, bool radioTree = false);
    ~TConfigParam() override;

    TConfigStorage Storage() const { return m_storage; }
    const QString& Section() const { return m_section; }
    const QString& Param() const { return m_param; }
    const QString& Default() const { return m_default; }
    QWidget* Control() const { return m_control; }
    TTreeViewParam* TreeParam() const { return m_tree.get(); }
    // The ids parallel to the control's items; null without a fill procedure.
    TIdList* Ids() const { return m_ids.get(); }
    bool HasFill() const { return bool(m_fill); }

    // Refills the items through the fill procedure and puts the current value back.
    void Refill(int parentId, quint8 mode);
    // Reads the stored value (or the default when it is empty) into the control.
    void Load();
    // Writes the value when modified; false when an agency row could not be sent (the old
    // value is stored again and the binding stays modified). Database errors raise.
    bool Save();

    bool Modified() const;
    void SetModified(bool modified);
    // The id of the chosen item of a combo box, radio group or tree; 0 when none.
    qint64 CurrentId() const;
    // The text Save would store.
    QString Value() const;
    // The value text of a binding without a control.
    void SetValueText(const QString& text) { m_value = text; }

    // Runs the binding's change handling: what a control's event does.
    void DoChange();

    // The stored form of a value differs from the shown one (an encrypted text, say).
    std::function<QString(const QString& stored)> LoadFilter;
    std::function<QString(const QString& shown)> SaveFilter;

private:
    void putValue(const QString& text);
    QString radioValue() const;
    void connectControl();

    TConfigParamList& m_list;
    TConfigStorage m_storage;
    QString m_section;
    QString m_param;
    QString m_default;
    QPointer<QWidget> m_control;
    TReferenceStrings::TFillProc m_fill;
    std::unique_ptr<TIdList> m_ids;
    std::unique_ptr<TTreeViewParam> m_tree;
    QList<QPointer<QAbstractButton>> m_radios;
    QString m_value;
    bool m_modified = false;
    bool m_loading = false;
};

// The bindings of one dialog, loaded, refilled and saved together, with the dialog's own
// steps hooked in around the load and the save.
class TConfigParamList {
public:
    TConfigParamList(TDM& dm, QWidget* form);
    ~TConfigParamList();
    TConfigParamList(const TConfigParamList&) = delete;
    TConfigParamList& operator=(const TConfigParamList&) = delete;

    TDM& dm() const { return m_dm; }
    QWidget* Form() const { return m_form; }

    // The binding's position in the list.
    int Add(TConfigStorage storage, const QString& section, const QString& param, QWidget* control = nullptr,
            TReferenceStrings::TFillProc fill = {}, const QString& def = {});
    // A tree whose nodes are radio buttons.
    int AddRadioTree(TConfigStorage storage, const QString& section, const QString& param, QTreeView* tree,
                     TReferenceStrings::TFillProc fill = {}, const QString& def = {});
    int Count() const { return int(m_items.size()); }
    TConfigParam* Item(int index) const { return m_items.at(size_t(index)).get(); }
    // Also finds a bound tree by its view. -1 / nullptr when none.
    int IndexOfControl(const QWidget* control) const;
    TConfigParam* FindByControl(const QWidget* control) const;
    // The chosen id of a bound combo box; 0 when it is none, unbound or has no selection.
    qint64 GetComboId(const QWidget* combo) const;

    void RefillAll(int parentId, quint8 mode);
    // Failures are logged and reported by Error().
    void LoadAll();
    void SaveAll();
    bool Error() const { return m_error; }

    std::function<void()> AfterRefill;
    std::function<bool()> AfterLoad;
    std::function<bool()> BeforeSave;
    std::function<bool()> AfterSave;

    // The stored text of a row: from the rows read for LoadAll while it runs, else read at
    // once. Database errors raise.
    QString ReadStored(TConfigStorage storage, const QString& section, const QString& param);

private:
    void openRows();
    void closeRows() { m_rows.reset(); }

    TDM& m_dm;
    QWidget* m_form;
    std::vector<std::unique_ptr<TConfigParam>> m_items;
    bool m_error = false;
    // The three tables' rows while LoadAll or SaveAll runs, by storage and "SECTION\nPARAM".
    std::optional<std::array<QHash<QString, QString>, 3>> m_rows;
};

// What a node of the page tree shows.
struct TConfigNavigatorInfo {
    QString Caption;
    QPointer<QWidget> Page; // none for a grouping node
    std::function<void(QTreeWidgetItem*)> OnShow;
};

// Turns a tree into the dialog's page tree: each node shows its page; a node without one
// cannot be chosen.
class TConfigNavigator : public QObject {
    Q_OBJECT
public:
    TConfigNavigator(QTreeWidget* tree, QWidget* form);
    ~TConfigNavigator() override;

    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& caption, QWidget* page = nullptr,
                             std::function<void(QTreeWidgetItem*)> onShow = {});
    const TConfigNavigatorInfo* Info(QTreeWidgetItem* node) const;
    QWidget* ShownPage() const { return m_shown; }
    QTreeWidget* Tree() const { return m_tree; }
    void Clear();

private:
    void currentChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);

    QPointer<QTreeWidget> m_tree;
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_shown;
    QHash<QTreeWidgetItem*, TConfigNavigatorInfo> m_info;
    bool m_reverting = false;
};
