#pragma once

// The cards of records owned by an agent (offers, demands, contacts, companies), and the card
// of offers and demands with the lines every estate card shows.

#include "cards/CardForm.h"
#include "cards/CardLines.h"
#include "framework/objects/ObjectServices.h"

#include <QColor>

#include <functional>
#include <memory>
#include <span>

class TCardMapObject;
class TCardObjectCommentObject;
class TFieldRow;

// A formatter of a calculated line from the record's row.
using TFieldTextFunction = QString (*)(const TFieldRow& row);

class TCardFormObject : public TCardForm {
    Q_OBJECT
public:
    TCardFormObject(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                    const TCardDataMaker& makeData);

    int AgencyId = 0;
    int FilialId = 0;
    int AgentId = 0;
    QAction* MessagesAction = nullptr;
    QAction* TransferRightsAction = nullptr;
    QAction* EditAction = nullptr;
    QAction* MarkColorAction = nullptr;
    QAction* CopyLinkAction = nullptr;
    int MarkColor = 0;

    void SetCaption() override;
    virtual void AddAgentLines() = 0;

    void ShowMessages();
    void Edit();
    void MarkWithColor();
    void CopyLink();
    void TransferRights();
    // The record's messages as a line of the card (not in a document nor for another agency).
    void AddCommentsLine();
    // The messages item of the last build; none when it was not added.
    TCardObjectCommentObject* Comments() const { return m_comments; }

    bool ForeignAgency() const;
    // The context the card's line tables are run in.
    virtual TCardLineContext LineContext();
    int BuildLines(std::span<const TCardLine> lines) { return BuildCardLines(*CardData(), LineContext(), lines); }

    // The colour dialog (the chosen colour, false when cancelled) and the dialog of the clients
    // to pass on with a record's rights; tests answer them.
    using TColorChooser = std::function<bool(QWidget* owner, QColor& color)>;
    using TContactRightsDialog = std::function<int(QWidget* owner, fb::Transaction& tr, DataClass dataClass,
                                                   TChangeRights& rights, int receiverId, const QString& clientIds,
                                                   qint64 objectId)>;
    static void SetColorChooser(TColorChooser chooser);
    // Every card's colour dialog goes through that chooser.
    static bool ChooseColor(QWidget* owner, QColor& color);
    static void SetContactRightsDialog(TContactRightsDialog dialog);
    // The text of the rights message about a record's clients.
    static QString TransferMessageText(DataClass dataClass, const QString& objectNumber, const QString& receiverName);

protected:
    // The rich line of a key of the line tables; none for an unknown key.
    virtual std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key);
    // A block of a line table.
    virtual void RunLineBlock(const QString& key);
    template <class T>
    T* Remember(T*& member, int index, T* object) {
        member = index >= 0 && CardData()->GetItem(index)->ItemObject.get() == object ? object : nullptr;
        return member;
    }

private:
    TCardObjectCommentObject* m_comments = nullptr;
};

class TCardFormEstate : public TCardFormObject {
    Q_OBJECT
public:
    TCardFormEstate(TFormManager* manager, QWidget* owner, bool forPdf, qint64 objectId, DataClass dataClass,
                    const TCardDataMaker& makeData);

    QString MlsCaption;
    QString MlsShowCaption;
    QAction* AutoMatchAction = nullptr;

    // Each concrete estate card puts the select text of its "DataQuery".
    virtual void SetSelectSql() = 0;
    void BeforeOpen() override;
    void SetCaption() override;
    void GetFieldText(fb::DataSet& dataSet, const QString& fieldName, QString& text) override;
    void AddAgentLines() override;

    // The record is of the viewer's agency and the viewer is a boss, its filial's boss or its agent.
    bool IsInViewerScope() const;
    void AutoMatch();

    void AddCommissionLine(const QString& caption);
    void AddAgreementLines();
    void AddFilesLine();
    void AddWebLinksLine();
    void AddNotesLines();
    void AddContactsLine();
    void AddServiceLines();
    void AddDatesLines();

    TCardLineContext LineContext() override;

protected:
    std::unique_ptr<TCardItemObject> MakeDetailObject(const QString& key) override;
    // The blocks of lines every estate card has, "ClosingLines" the end of every list.
    void RunLineBlock(const QString& key) override;

    // A field of the open record; 0 or empty without a record or without that column.
    qint64 intField(const QString& name) const;
    QString textField(const QString& name) const;

    // A document's map line: it takes the picture the card on screen fetched, or none. The line's
    // map when the level lets the line in.
    TCardMapObject* AddDocumentMap(std::unique_ptr<TCardMapObject> map);

    // One calculated line of a kind: its name and formatter.
    struct TKindText {
        const char* Name;
        TFieldTextFunction Text;
    };
    // The record's CODE for a kind's HEADER_STR; empty without a record.
    static QString RecordCode(fb::DataSet& dataSet);
    // The text of the line of that name in the kind's table; false when the table has none.
    static bool KindTableText(fb::DataSet& dataSet, const QString& fieldName, QString& text,
                              std::span<const TKindText> texts);
};

// The text a field-text function makes of the data set's current row; a failure is logged and
// gives an empty text.
QString SafeFieldText(TFieldTextFunction textOf, fb::DataSet& dataSet);
