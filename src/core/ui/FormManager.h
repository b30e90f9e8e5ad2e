#pragma once

#include "core/base/DataClasses.h"
#include "core/base/ScopedServices.h"
#include "core/data/Buildings.h"
#include "core/ui/DVForm.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QToolBar;
class TActiveCommentsChecker;
class TDataClassNavigator;

namespace fb {
class Transaction;
}

// The kinds of managed windows of the other subsystems, as the window manager knows them.
// Their subsystems derive their windows from these.

// A list view (kind 1), one per data class, shown in the main window's central panel.
class TViewFormBase : public TDVForm {
    Q_OBJECT
public:
    using TDVForm::TDVForm;
    // Shows the list's sub-class (the estate section, the contact category); force reloads.
    virtual void Refresh(int subClass, bool force) = 0;
    // Re-reads the list's row of one record.
    virtual void RefreshObject(qint64 id) = 0;
    // A view with a toolbar updates its in-view filter panel; the others have none.
    virtual void UpdateInViewFilterPanel() {}
};

// An edit window (kind 2): one per record.
class TEditFormBase : public TDVForm {
    Q_OBJECT
public:
    using TDVForm::TDVForm;
    virtual qint64 ObjectId() const = 0;
    // The program ends with nobody to answer (a signal): the window closes without asking and
    // drops what it has not saved as its cancel does, so a record it made and never saved
    // leaves no row behind.
    virtual void CloseForExit() { close(); }
};

// A card (kind 3): one per record.
class TCardFormBase : public TDVForm {
    Q_OBJECT
public:
    using TDVForm::TDVForm;
    virtual qint64 GetObjectId() const = 0;
};

// A match window (kind 5): one per record.
class TAutoMatchFormBase : public TDVForm {
    Q_OBJECT
public:
    using TDVForm::TDVForm;
    virtual qint64 ObjectId() const = 0;
    virtual void ShowSource(int sourceTab) = 0;
};

// A building scheme: one per building and agency.
class TBuildingSchemeFormBase : public TDVForm {
    Q_OBJECT
public:
    using TDVForm::TDVForm;
    virtual TBuildingAddress Address() const = 0;
    virtual int AgencyId() const = 0;
    virtual void SelectFlat(int flatNumber) = 0;
};

// Whether two addresses name one building: the same region and sub-region; the same city and
// location ids, or both without ids and the location names equal ignoring case; the same
// street id, or both 0 and the names equal ignoring case; the same number and corpus
// (ignoring case).
bool SameBuildingAddress(const TBuildingAddress& a, const TBuildingAddress& b);

// What the subsystems above the core register at start-up: the makers of their windows and
// the few of their services the manager calls. Each window a maker returns is registered
// with the manager it is given; a maker that knows no window for a data class returns none.
// Until a subsystem registers, its makers give none and its rights answer no.
struct TFormFactories {
    // List views: 1-10 the estate list, 11 contacts, 13 companies, 21-29 private adverts.
    std::function<TViewFormBase*(TFormManager& manager, QWidget* owner, DataClass dataClass)> CreateView;
    // Edit windows: 1-10 the estate editors, 11 contacts, 13 companies. The source is the record
    // to start from (0, 0 for an empty one); id 0 is a new record.
    std::function<TEditFormBase*(TFormManager& manager, DataClass dataClass, bool takeOver,
                                 DataClass sourceDataClass, qint64 sourceId, qint64 id)>
        CreateEditForm;
    std::function<TCardFormBase*(TFormManager& manager, DataClass dataClass, qint64 id)> CreateCardForm;
    // A Word or PDF document of a card, made without a managed window; its success.
    std::function<bool(QWidget* opener, int format, qint64 id, DataClass dataClass)> CreateCardDocument;
    std::function<TAutoMatchFormBase*(TFormManager& manager, DataClass dataClass, bool fromCard, qint64 id)>
        CreateAutoMatch;
    std::function<TBuildingSchemeFormBase*(TFormManager& manager, const TBuildingAddress& address,
                                           int agencyId, int flatNumber)>
        CreateBuildingScheme;

    // Record editing's rights on one record: whether the user edits it as he stands, and whether
    // he may pass its rights on (and so edit it by taking it over).
    std::function<bool(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id)> ObjectAllowEdit;
    std::function<bool(fb::Transaction& tr, DataClass dataClass, int userId, qint64 id)>
        ObjectAllowChangeRight;
    // The cards' record of a shown card; raises on failure.
    std::function<void(fb::Transaction& tr, DataClass dataClass, int agencyId, qint64 id, int filialId,
                       int userId, int viewInterface)>
        RecordObjectView;
};
void SetFormFactories(TFormFactories factories);
const TFormFactories& FormFactories();
using TScopedFormFactories = TScopedServices<TFormFactories, &FormFactories, &SetFormFactories>;

// The window manager: every non-modal window of the program is opened through it, so that a
// record has at most one edit window, card and match window, a data class one list view and a
// building one scheme; asking again brings the open window to the front. It keeps the current
// list view of the main window's central panel. The list never frees a window.
class TFormManager : public QObject {
    Q_OBJECT
public:
    enum Kind { ViewKind = 1, EditKind = 2, CardKind = 3, AutoMatchKind = 5 };

    TFormManager(QWidget* mainWindow, QLineEdit* searchBox, QLabel* recordCountLabel,
                 TDataClassNavigator* navigator, QToolBar* viewToolbar);
    ~TFormManager() override;

    // The one instance while it exists.
    static TFormManager* instance();

    QWidget* MainWindow() const { return m_mainWindow; }
    QLineEdit* SearchBox() const { return m_searchBox; }
    QLabel* RecordCountLabel() const { return m_recordCountLabel; }
    TDataClassNavigator* Navigator() const { return m_navigator; }
    QToolBar* ViewToolbar() const { return m_viewToolbar; }
    TViewFormBase* CurrentView() const { return m_currentView; }

    // The open managed windows, oldest first.
    const QList<TDVForm*>& Forms() const { return m_forms; }
    void Add(TDVForm* form);
    void Remove(TDVForm* form);

    // The first open window (oldest first) of that kind with that data class and id (the id
    // does not count for list views); none for another kind.
    TDVForm* FindForm(int kind, DataClass dataClass, qint64 id) const;
    TBuildingSchemeFormBase* FindBuildingSchemeForm(const TBuildingAddress& address, int agencyId) const;

    // The list view of the data class, made current and refreshed with the sub-class; another
    // current view is closed. The owner defaults to the main window.
    TViewFormBase* ShowView(QWidget* owner, DataClass dataClass, int subKind, bool refresh);
    // The record's edit window; a record the user may not edit as he stands opens in its card
    // instead and the answer is none, unless takeOver is asked and he may take its rights over
    // (the editor then takes them).
    TEditFormBase* OpenEditForm(QWidget* opener, DataClass dataClass, qint64 id, bool takeOver);
    // Always a new edit window, started from the source record (none: 0, 0).
    TEditFormBase* OpenNewEditForm(QWidget* opener, DataClass dataClass, qint64 sourceId,
                                   DataClass sourceDataClass);
    TCardFormBase* OpenCard(QWidget* opener, DataClass dataClass, qint64 id);
    bool CreateCardDocument(QWidget* opener, int format, qint64 id, DataClass dataClass);
    TBuildingSchemeFormBase* OpenBuildingScheme(QWidget* opener, const TBuildingAddress& address,
                                                int flatNumber, int agencyId);
    TAutoMatchFormBase* OpenAutoMatch(QWidget* opener, DataClass dataClass, qint64 id, int sourceTab);

    // After a record was saved: its row in the open list view of its data class, and the
    // navigator's counts when asked.
    void RefreshView(DataClass dataClass, bool refreshCounts, qint64 id);
    void RefreshViewToolbar();
    // "Сообщения" is enabled exactly with local access and unread messages.
    void UpdateCommentsAction();

    // Closes every managed window, newest first; false as soon as one refuses (it and the
    // older ones stay open) and while another CloseAll runs.
    bool CloseAll();
    // The program ends whatever a window answers. Every window closes, newest first, asked as by
    // CloseAll when `ask` is set; an edit window that keeps itself open, or every edit window
    // without `ask`, closes as CloseForExit does, dropping what was not saved. A window of another
    // kind that refuses stays, for the manager's end to free.
    void CloseAllForExit(bool ask);
    void CloseCurrentView();

private:
    void enableCommentsAction(bool enabled);
    void placeNearOpener(QWidget* form, QWidget* opener, DataClass dataClass, qint64 id) const;
    // Shown, restored and raised; over a modal window it is made modal itself, so that it takes
    // keys and clicks at once. A window just placed here is then moved whole onto the screen.
    static void bringUp(QWidget* form, bool placed);

    QWidget* m_mainWindow;
    QLineEdit* m_searchBox;
    QLabel* m_recordCountLabel;
    TDataClassNavigator* m_navigator;
    QToolBar* m_viewToolbar;
    QList<TDVForm*> m_forms;
    // Every window added, until it is deleted (a closed one leaves m_forms at once, but is
    // deleted only later).
    QList<QPointer<TDVForm>> m_made;
    std::unique_ptr<TActiveCommentsChecker> m_commentsChecker;
    TViewFormBase* m_currentView = nullptr;
    bool m_closingAll = false;
    QPointer<TDVForm> m_closingForm;
};
