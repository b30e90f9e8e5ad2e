#pragma once

#include "core/ui/DVForm.h"
#include "framework/itemlist/ItemList.h"

#include <QString>

class QLabel;
class QPushButton;

// Kinds of OBJECT_NOTICE.
enum : int { ntRentEnd = 1, ntAgreementEnd = 2 };

// The reminders of one kind about the user's own active objects that fall due within a month
// (also those already past): one notice at a time, each deleted once it has been shown going
// forward, so that it does not come again.
class TfmCheckObjectNotice : public TParentedForm {
    Q_OBJECT
public:
    // Loads the notices; a failure is logged and shown with the error box (LoadFailed). A width
    // above 0 replaces the designed one.
    TfmCheckObjectNotice(QWidget* owner, int noticeType, const QString& caption, int width,
                         const QString& datePrefix, const QString& message);

    bool LoadFailed() const { return m_loadFailed; }
    int Count() const { return m_items.Count(); }
    int Index() const { return m_index; }
    qint64 ItemObjectId(int index) const;

    // "Предыдущий" and "Следующий".
    void Prior();
    void Next();
    // The double click on the description: the object's edit window (or its card).
    void OpenObject();

    QLabel* laCount;
    QLabel* laMessage;
    QLabel* laObjectNote;
    QLabel* laRentUntilDt;
    QPushButton* btPrior;
    QPushButton* btNext;
    QPushButton* btClose;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showItem();
    void deleteShown();

    int m_noticeType;
    QString m_datePrefix;
    TekItemFieldList m_fields;
    TekItemList m_items;
    int m_index = 0;
    bool m_started = false;
    bool m_loadFailed = false;
};

// Shows the window modally when at least one notice came back.
void ShowObjectNotices(QWidget* owner, int noticeType, const QString& caption, int width,
                       const QString& datePrefix, const QString& message);
// The rent ends and the agency's contract ends, as the start-up shows them.
void ShowRentEndNotices(QWidget* owner);
void ShowAgreementEndNotices(QWidget* owner);
