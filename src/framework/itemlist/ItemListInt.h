#pragma once

// The contract of the item-list framework: abstract classes without state whose
// operations the concrete classes implement in this order. A "Create" of the contract
// (a virtual constructor) is the concrete class's constructor or its owner's factory.

#include "framework/itemlist/ItemIdList.h"

#include <QString>
#include <QVariantList>

#include <memory>

class QAbstractButton;

// Data kinds of fields and values.
enum : quint8 { ekString = 1, ekInteger = 2, ekFloat = 3, ekBoolean = 4, ekDateTime = 5 };
// Control kinds: the editor row made for a field (any other kind makes none).
enum : quint8 { ekLabel = 1, ekEdit = 2 };
// Usage bits: a column of the viewer, a row of the editor. Other bits are carried only.
enum : quint16 { ekColumn = 1, ekEditorRow = 2 };
// Validator bits.
enum : quint16 { ekRequired = 1 };
// Column alignments; ekAlignByKind decides by the data kind.
enum : quint8 { ekAlignByKind = 0, ekAlignLeft = 1, ekAlignCenter = 2, ekAlignRight = 3 };

// One datum of its kind that answers every getter and setter by converting. Date-times
// are days since 30.12.1899 with the time as fraction.
class TekItemValueInt {
public:
    virtual ~TekItemValueInt() = default;
    virtual QString GetAsString() const = 0;
    virtual qint64 GetAsInt64() const = 0;
    virtual double GetAsFloat() const = 0;
    virtual bool GetAsBoolean() const = 0;
    virtual double GetAsDateTime() const = 0;
    virtual void SetAsString(const QString& value) = 0;
    virtual void SetAsInt64(qint64 value) = 0;
    virtual void SetAsFloat(double value) = 0;
    virtual void SetAsBoolean(bool value) = 0;
    virtual void SetAsDateTime(double value) = 0;
    virtual void Clear() = 0;
    virtual bool IsEmpty() const = 0;
    // Reads the other value through the getter of this value's own kind.
    virtual void AssignFrom(const TekItemValueInt& other) = 0;
    // Hands this value to the other through the setter of this value's own kind.
    virtual void AssignTo(TekItemValueInt& other) const = 0;
};

class TekItemValueListInt {
public:
    virtual ~TekItemValueListInt() = default;
    virtual TekItemValueInt* GetValue(int index) const = 0;
    virtual int Add(std::unique_ptr<TekItemValueInt> value) = 0;
    virtual void Clear() = 0;
};

class TekItemInt {
public:
    virtual ~TekItemInt() = default;
    virtual TekItemValueInt* GetValue(int fieldIndex) const = 0;
    virtual bool GetChanged() const = 0;
    virtual void SetChanged(bool changed) = 0;
    virtual void AddValue(std::unique_ptr<TekItemValueInt> value) = 0;
};

class TekItemFieldListInt;

class TekItemListInt {
public:
    virtual ~TekItemListInt() = default;
    virtual TekItemInt* GetItem(int index) const = 0;
    virtual int Count() const = 0;
    virtual int Add(std::unique_ptr<TekItemInt> item) = 0;
    virtual int AddValues(const TekItemFieldListInt& fields, const QVariantList& values) = 0;
    virtual int AddNew(const TekItemFieldListInt& fields) = 0;
    virtual int IndexOfText(int fieldIndex, const QString& text) const = 0;
    virtual int IndexOfId(int fieldIndex, qint64 id) const = 0;
    virtual void SetParent(TekItemInt* child, TekItemInt* parent) = 0;
    virtual void Remove(TekItemInt* item) = 0;
    virtual void Clear() = 0;
};

class TekItemFieldInt {
public:
    virtual ~TekItemFieldInt() = default;
    virtual QString GetName() const = 0;
    virtual QString GetCaption() const = 0;
    virtual quint8 GetDataKind() const = 0;
    virtual quint8 GetControlKind() const = 0;
    virtual quint16 GetValidators() const = 0;
    virtual quint16 GetUsage() const = 0;
    virtual quint8 GetAlignment() const = 0;
    virtual qint32 GetWidth() const = 0;
    virtual void SetName(const QString& value) = 0;
    virtual void SetCaption(const QString& value) = 0;
    virtual void SetDataKind(quint8 value) = 0;
    virtual void SetControlKind(quint8 value) = 0;
    virtual void SetValidators(quint16 value) = 0;
    virtual void SetUsage(quint16 value) = 0;
    virtual void SetAlignment(quint8 value) = 0;
    virtual void SetWidth(qint32 value) = 0;
};

class TekItemFieldListInt {
public:
    virtual ~TekItemFieldListInt() = default;
    virtual TekItemFieldInt* GetField(int index) const = 0;
    virtual int Count() const = 0;
    virtual void CollectIndexes(TekIdList& indexes, quint16 mask) const = 0;
    virtual int AddField(std::unique_ptr<TekItemFieldInt> field) = 0;
    virtual int Add(const QString& name, const QString& caption, quint8 dataKind, quint8 controlKind,
                    quint16 validators, quint16 usage, quint8 alignment, qint32 width) = 0;
    virtual void Clear() = 0;
};

class TekItemListProviderInt {
public:
    virtual ~TekItemListProviderInt() = default;
    virtual void Load() = 0;
    virtual void Update(TekItemInt& item) = 0;
    virtual void Insert(TekItemInt& item) = 0;
    virtual void Delete(TekItemInt& item) = 0;
};

class TekItemListViewerInt {
public:
    virtual ~TekItemListViewerInt() = default;
    virtual TekItemInt* GetFocusedItem() const = 0;
    virtual void FocusItem(TekItemInt* item) = 0;
    virtual void BindAddButton(QAbstractButton* button) = 0;
    virtual void BindAddChildButton(QAbstractButton* button) = 0;
    virtual void BindEditButton(QAbstractButton* button) = 0;
    virtual void BindDeleteButton(QAbstractButton* button) = 0;
    virtual void ReleaseAddButton() = 0;
    virtual void ReleaseAddChildButton() = 0;
    virtual void ReleaseEditButton() = 0;
    virtual void ReleaseDeleteButton() = 0;
    virtual void Refresh() = 0;
    virtual void ShowItem(TekItemInt* item, bool isNew) = 0;
    virtual void RemoveItem(TekItemInt* item) = 0;
};

class TekItemEditorInt {
public:
    virtual ~TekItemEditorInt() = default;
    virtual TekItemFieldInt* GetField(int row) const = 0;
    virtual TekItemValueInt* GetValue(int row) const = 0;
    virtual TekItemInt* GetItem() const = 0;
    virtual int Count() const = 0;
    // Edits the item in a modal dialog; true when it was confirmed.
    virtual bool Edit(TekItemFieldListInt& fields, TekItemInt& item) = 0;
};

class TekItemListControllerInt {
public:
    virtual ~TekItemListControllerInt() = default;
    virtual TekItemListInt* GetItemList() const = 0;
    virtual TekItemFieldListInt* GetFieldList() const = 0;
    virtual TekItemListProviderInt* GetProvider() const = 0;
    virtual TekItemEditorInt* GetEditor() const = 0;
    virtual TekItemListViewerInt* GetViewer() const = 0;
    virtual bool Load() = 0;
    virtual bool Show() = 0;
    virtual bool EditItem() = 0;
    virtual bool AddItem(TekItemInt* parent) = 0;
    virtual bool DeleteItem() = 0;
    virtual bool OpenItem() = 0;
};
