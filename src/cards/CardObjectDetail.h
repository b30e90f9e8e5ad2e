#pragma once

// The rich lines that list rows of a record's detail tables on its card: messages, linked
// contacts, publication channels, phone numbers, attached files and web links.

#include "cards/CardData.h"
#include "core/base/IdList.h"
#include "editing/phones/PhoneNumber.h"

#include <QColor>
#include <QFont>
#include <QStringList>

#include <vector>

namespace fb {
class Transaction;
}

// How one text line of a detail item is drawn.
struct TCardLineColors {
    QColor Font;
    QColor Background;
    bool StrikeOut = false;
};

// The text of a line that can be acted on, and the background of a marked line.
inline const QColor kCardLineBlue(0, 0, 255);
inline const QColor kCardLineLightYellow(255, 255, 128);

// The font of the card's tree; the application's without a tree.
QFont CardTreeFont(QTreeView* tree);

// A rich line made of text lines, one id per line; the clicked line is the hot one.
class TCardObjectDetail : public TCardItemObject {
public:
    TCardObjectDetail(fb::Transaction* transaction, qint64 id, ::DataClass dataClass);

    int LineSpacing = 8;
    bool WordBreak = true;
    TIdList Ids;
    QStringList Lines;
    fb::Transaction* Transaction = nullptr;
    int HotIndex = -1;

    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column, const QModelIndex& index) override;
    void Click(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    QString GetDocumentText() override;

    // The colours of a line; the base: the hot line of the focused node highlighted, every
    // other line blue on the window colour.
    virtual TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const;
    void SetLineColors(QPainter* painter, const QPalette& palette, bool focused, int index) const;

    // The line at the cell's y position (viewport coordinates), -1 for none.
    int LineAt(QTreeView* tree, const QRect& cell, int y) const;

protected:
    // Clears the lists, runs fill and sets Text and IsEmpty; a failure sets LoadError and is logged.
    void LoadLines(const std::function<void()>& fill);
    virtual void ClearLists() {}
    QWidget* OwnerOf(QTreeView* tree) const;
    // The text width of a line in the cell.
    int TextWidth(QTreeView* tree, const QRect& cell) const;
    int LineHeight(const QFontMetrics& metrics, int width, int index) const;
    // The blue of a line that can be acted on, the window-text colour of one that cannot.
    TCardLineColors ActionLineColors(const QPalette& palette, bool focused, int index, bool active) const;
};

// The messages of the record.
class TCardObjectCommentObject : public TCardObjectDetail {
public:
    using TCardObjectDetail::TCardObjectDetail;
    QList<bool> Viewed, Processed;
    QList<int> AgentIds, ToAgentIds;
    void Load() override;
    TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const override;

protected:
    void ClearLists() override;
};

// The contacts linked to the record; a line opens only with full access to the contact.
class TCardObjectContactObject : public TCardObjectDetail {
public:
    using TCardObjectDetail::TCardObjectDetail;
    QList<bool> CanOpen;
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const override;

protected:
    void ClearLists() override;
};

// The publication channels of the record with their advert addresses.
class TCardObjectPublishObject : public TCardObjectDetail {
public:
    TCardObjectPublishObject(fb::Transaction* transaction, qint64 id, ::DataClass dataClass);
    QStringList Urls;
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const override;

protected:
    void ClearLists() override;
};

// The phone numbers of the line's own text; a valid number is called through the cloud PBX.
class TCardObjectPhones : public TCardObjectDetail {
public:
    TCardObjectPhones();
    TPhoneList Phones{QStringLiteral(",")};
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    TCardLineColors LineColors(const QPalette& palette, bool focused, int index) const override;
    bool IsCallable(int index) const;
};

// Names listed one per line of "Wj" height, with the caption drawn on the first line.
class TCardObjectNameList : public TCardItemObject {
public:
    TCardObjectNameList(fb::Transaction* transaction, quint8 type, qint64 id, ::DataClass dataClass);
    TIdList Ids;
    QStringList Names;
    fb::Transaction* Transaction = nullptr;

    int MeasureHeight(QTreeView* tree, const QStyleOptionViewItem& option, const QModelIndex& index) override;
    void Paint(QTreeView* tree, QPainter* painter, const QRect& cell, int column, const QModelIndex& index) override;
    QString GetDocumentText() override;
    // The line under the point, -1 for none.
    int LineAt(QTreeView* tree, const QRect& cell, int y) const;

protected:
    quint8 m_type;
};

// The attached files of one file type; a file opens only from the record's folder.
class TCardObjectFileObject : public TCardObjectNameList {
public:
    using TCardObjectNameList::TCardObjectNameList;
    quint8 FileType() const { return m_type; }
    QStringList& FileNames = Names;
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    // Opens the file of a line (or says it is missing).
    void OpenLine(QWidget* owner, int index);
};

// The web links of one link type; links open only as web pages.
class TCardObjectWebLinkObject : public TCardObjectNameList {
public:
    using TCardObjectNameList::TCardObjectNameList;
    quint8 LinkType() const { return m_type; }
    QStringList Links;
    void Load() override;
    void DblClick(QTreeView* tree, const QPoint& point, const QRect& cell) override;
    void OpenLine(QWidget* owner, int index);
};

// The address a web link of a record opens: "http://" in front when it has no scheme.
QString WebLinkAddress(const QString& link);
