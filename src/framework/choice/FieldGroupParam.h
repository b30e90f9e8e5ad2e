#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TEditRow;

// One field of a group.
class TFieldGroupValue {
public:
    QString Caption;
    QString FieldName;
    QString Text;
    bool Modified = false;
};

using TFieldGroupValueList = std::vector<std::unique_ptr<TFieldGroupValue>>;

// Several fields of one sort (three mobile phones, five employers ...) shown in one edit,
// with a drop-down menu of their captions and an index field that stores which of them is
// the main one. The edit is a QLineEdit, a QPlainTextEdit or a QLabel; the caption control
// a QLabel or a button; the drop-down button may be absent.
class TFieldGroupParam : public QObject {
    Q_OBJECT
public:
    // EFieldNotFound when the record has no index field.
    TFieldGroupParam(TEditRow& row, QToolButton* dropDownButton, QWidget* captionControl, QWidget* edit,
                     const QString& indexFieldName);
    ~TFieldGroupParam() override;

    // EFieldNotFound when the record has no such field. Returns the value's position.
    int AddValue(const QString& fieldName, const QString& caption);
    // EListError outside 0 .. Count() - 1.
    TFieldGroupValue* GetValue(int position) const;
    int Count() const { return int(Values.size()); }
    QMenu* Menu() const { return m_menu.get(); }
    QWidget* Edit() const { return m_edit; }
    // 1-based.
    int ItemIndex() const { return m_itemIndex; }

    void ShowCurrent();
    // The index is read as an integer and kept within 1 .. Count(): no index, 0 or less
    // shows the first value, one beyond the count the last.
    void Load();
    // Writes the index only when the user picked a value, and the values typed into,
    // unless their field is read-only.
    void Save();
    bool IsEmpty() const;
    // Every value becomes empty (and so modified).
    void Clear();
    // Shows that value without marking anything modified: keeps a second group on the same
    // index field in step with the one the user changed.
    void SetItemIndex(int index);

    bool GetModified() const;
    void SetModified(bool modified);
    bool GetEnabled() const;
    void SetEnabled(bool enabled);
    bool GetVisible() const;
    void SetVisible(bool visible);

    TFieldGroupValueList Values;
    bool IndexModified = false;
    // Raised with the new 1-based index when the user picks another value.
    std::function<void(int)> OnIndexChange;

private:
    void menuItemClick(int tag);
    void editChanged();
    int clamped(qint64 index) const;

    TEditRow& m_row;
    QPointer<QToolButton> m_button;
    QPointer<QWidget> m_captionControl;
    QPointer<QWidget> m_edit;
    QString m_indexField;
    std::unique_ptr<QMenu> m_menu;
    int m_itemIndex = 1;
};
