#pragma once

#include "core/ui/DVForm.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QStyledItemDelegate>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeView;

// One message of OBJECT_COMMENT with the agent of its record.
struct TObjectComment {
    qint64 Id = 0;
    int DataClass = 0;
    qint64 ObjectId = 0;
    int AgentId = 0;
    int ToAgentId = 0;
    int ObjectAgentId = 0;
    QString Comment;
    bool Viewed = false;
    bool Processed = false;
    QDateTime RegDt;
    QString Note;

    // Not written by the user, and addressed to him or (without an addressee) on his record.
    bool MeantFor(int userId) const;
};

// The messages of a list: the creation time, the text, the writer's name and, for the list of
// every record, the record's note. The colours and the strike-out follow the message's state.
class TObjectCommentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TObjectCommentModel(bool withObject, QObject* parent);

    void SetRows(QList<TObjectComment> rows);
    const QList<TObjectComment>& Rows() const { return m_rows; }
    int IndexOfId(qint64 id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    bool m_withObject;
    QList<TObjectComment> m_rows;
};

// Rows of several lines: as high as the tallest wrapped cell, at least a line, at most 80 px.
class TMultiLineRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "Сообщения": the messages of one record, which the user reads, adds, answers and strikes out;
// or (object id 0) the unread messages meant for him on every record, each opening its record.
class TfmViewObjectComment : public TParentedForm {
    Q_OBJECT
public:
    TfmViewObjectComment(QWidget* owner, DataClass dataClass, qint64 objectId);

    // Loads the list (and, for one record, marks what the user has now read); the error box
    // on failure. Focuses the message of that id when it is listed.
    void RefreshList(qint64 focusId = 0);

    void AddMessage();
    void ReplyToFocused();
    void StrikeOutFocused();
    void CopyFocused();

    const TObjectComment* FocusedMessage() const;
    int ReplyTo() const { return m_replyTo; }
    const QString& ReplyPrefix() const { return m_replyPrefix; }

    QToolBar* tbMain;
    QAction* acCopy;
    QTreeView* DataGrid;
    QPushButton* btStrikeOut;
    QPushButton* btReply;
    QWidget* pnAdd;
    QLabel* laText;
    QPlainTextEdit* meText;
    QLabel* laLength;
    QPushButton* btAdd;
    TObjectCommentModel* Model;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateActions();
    void updateLengthLabel();
    void openFocusedRecord();
    // Marks the loaded unread messages meant for the user as read.
    void setMessagesViewed();
    QList<TObjectComment> loadRows();

    DataClass m_dataClass;
    qint64 m_objectId;
    int m_replyTo = 0;
    QString m_replyPrefix;
    bool m_loaded = false;
};

// Shows the window modally; data class and id 0: every unread message of the user.
void ShowObjectComments(QWidget* owner, int dataClass, qint64 objectId);
