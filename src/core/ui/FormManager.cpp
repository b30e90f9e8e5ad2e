/*
 * Keeps at most one open window per record and kind, one list view per data class and one scheme
 * per building and agency. Each Open method first looks for an open window by scanning m_forms
 * with qobject_cast, and otherwise asks the process-wide TFormFactories makers for a new one and
 * Adds it. It then places a new window near its opener and brings the window up. A window leaves
 * m_forms when its accepted close calls Remove, while m_made keeps a guarded pointer until the
 * window is deleted, so that the manager's destructor can free whatever is left. The constructor
 * also hands CloseAll and CloseAllForExit to the core's services and starts the unread-comments
 * checker.
 */
#include "core/ui/FormManager.h"

#include "core/ui/ControlUtils.h"

#include "core/base/CoreServices.h"
#include "core/base/ErrorLog.h"
#include "core/data/ActiveCommentsChecker.h"
#include "core/data/CurrentUser.h"
#include "core/data/Data.h"
#include "core/data/ProgramSettings.h"
#include "core/ui/Navigator.h"

#include <QAction>
#include <QApplication>
#include <QLayout>

#include <utility>

namespace {

// Set by each constructor; a destructor clears it only while it still points to its own manager,
// so a newer manager is not unset by an older one's end.
TFormManager* globalManager = nullptr;

// Made on first use; until SetFormFactories runs, every maker and right is an empty std::function,
// which the callers test before calling.
TFormFactories& factories() {
    static TFormFactories f;
    return f;
}

bool sameText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

} // namespace

bool SameBuildingAddress(const TBuildingAddress& a, const TBuildingAddress& b) {
    if (a.REGION_ID != b.REGION_ID || a.SUBREGION_ID != b.SUBREGION_ID)
        return false;
    // A locality without ids is known by its name only.
    const bool byNameOnly = a.CITY_ID == 0 && b.CITY_ID == 0 && a.LOCATION_ID == 0 && b.LOCATION_ID == 0;
    // Names decide only when both sides lack both ids; a = (city 0, location 0) against b = (city
    // 5, location 0) compares ids and differs.
    const bool sameLocality = byNameOnly ? sameText(a.LOCATION_NAME, b.LOCATION_NAME)
                                         : a.CITY_ID == b.CITY_ID && a.LOCATION_ID == b.LOCATION_ID;
    // Street ids 7 and 7 match whatever the names; 0 and 0 fall back to the names; 0 and 7 never
    // match.
    const bool sameStreet =
        a.STREET_ID == b.STREET_ID && (a.STREET_ID != 0 || sameText(a.STREET_NAME, b.STREET_NAME));
    return sameLocality && sameStreet && a.BUILDING_NUM == b.BUILDING_NUM && sameText(a.CORPUS, b.CORPUS);
}

// Replaces the whole set at once; TScopedFormFactories pairs this with FormFactories to put the
// previous set back.
void SetFormFactories(TFormFactories f) {
    factories() = std::move(f);
}

const TFormFactories& FormFactories() {
    return factories();
}

// --- TFormManager --------------------------------------------------------------------

TFormManager::TFormManager(QWidget* mainWindow, QLineEdit* searchBox, QLabel* recordCountLabel,
                           TDataClassNavigator* navigator, QToolBar* viewToolbar)
    : m_mainWindow(mainWindow), m_searchBox(searchBox), m_recordCountLabel(recordCountLabel),
      m_navigator(navigator), m_viewToolbar(viewToolbar) {
    globalManager = this;
    m_commentsChecker =
        std::make_unique<TActiveCommentsChecker>(ProgramSettings().ConnectionString, CurrentUser().Id, this);
    // Only ever enables the action; disabling it again comes through UpdateCommentsAction.
    m_commentsChecker->OnCheck = [this](bool hasUnread) {
        if (hasUnread && CurrentUser().LocalAccess)
            enableCommentsAction(true);
    };
    // The backup and the restore close every window through the core's services.
    TCoreServices core = CoreServices();
    // The current services are copied, two entries replaced and the copy written back, so the
    // other services stay as they were.
    core.CloseAllForms = [this] { return CloseAll(); };
    core.CloseAllFormsForExit = [this] { CloseAllForExit(true); };
    SetCoreServices(std::move(core));
}

TFormManager::~TFormManager() {
    // Emptied first, so the checker cannot call into this manager while it is being destroyed.
    m_commentsChecker->OnCheck = nullptr;
    m_commentsChecker.reset();
    // Nothing of the manager answers while its windows go: a window's destructor that looks for
    // the manager finds none, and no list of it holds a window freed before.
    if (globalManager == this) {
        globalManager = nullptr;
        TCoreServices core = CoreServices();
        core.CloseAllForms = nullptr;
        core.CloseAllFormsForExit = nullptr;
        SetCoreServices(std::move(core));
    }
    m_currentView = nullptr;
    m_closingForm = nullptr;
    // The list is emptied before the loop, so a Remove from a closing window cannot change it
    // mid-walk. Detaching keeps each window's later close or destructor from calling this freed
    // manager.
    for (TDVForm* f : std::exchange(m_forms, {}))
        f->DetachOwnerList();
    // No window of the manager outlives it: those left open and those closed but still waiting
    // for their deletion hold transactions of the data module, which goes right after. A window
    // may free another (its child) on the way, which its guard then shows.
    for (const QPointer<TDVForm>& f : std::exchange(m_made, {}))
        delete f.data();
}

TFormManager* TFormManager::instance() {
    return globalManager;
}

void TFormManager::Add(TDVForm* form) {
    if (form && !m_forms.contains(form)) {
        m_forms.append(form);
        // Pointers of deleted windows are pruned on each add, so the list stays bounded over a
        // long session.
        m_made.removeIf([](const QPointer<TDVForm>& f) { return f.isNull(); });
        m_made.append(form);
    }
}

void TFormManager::Remove(TDVForm* form) {
    // A form not in the list changes nothing here, but it still stops being the current view.
    m_forms.removeOne(form);
    if (form == m_currentView)
        m_currentView = nullptr;
}

TDVForm* TFormManager::FindForm(int kind, DataClass dataClass, qint64 id) const {
    for (TDVForm* f : m_forms) {
        if (f->GetDataClass() != dataClass)
            continue;
        switch (kind) {
        case ViewKind:
            if (qobject_cast<TViewFormBase*>(f))
                return f;
            break;
        case EditKind:
            if (auto* e = qobject_cast<TEditFormBase*>(f); e && e->ObjectId() == id)
                return f;
            break;
        case CardKind:
            if (auto* c = qobject_cast<TCardFormBase*>(f); c && c->GetObjectId() == id)
                return f;
            break;
        case AutoMatchKind:
            if (auto* m = qobject_cast<TAutoMatchFormBase*>(f); m && m->ObjectId() == id)
                return f;
            break;
        default:
            return nullptr;
        }
    }
    return nullptr;
}

TBuildingSchemeFormBase* TFormManager::FindBuildingSchemeForm(const TBuildingAddress& address,
                                                              int agencyId) const {
    for (TDVForm* f : m_forms) {
        auto* s = qobject_cast<TBuildingSchemeFormBase*>(f);
        if (s && s->AgencyId() == agencyId && SameBuildingAddress(s->Address(), address))
            return s;
    }
    return nullptr;
}

TViewFormBase* TFormManager::ShowView(QWidget* owner, DataClass dataClass, int subKind, bool refresh) {
    // FindForm with ViewKind returns only a TViewFormBase, so the cast holds.
    auto* view = static_cast<TViewFormBase*>(FindForm(ViewKind, dataClass, 0));
    const bool created = !view;
    if (!view && factories().CreateView) {
        // Without an owner a list goes into the lists' panel, never into a main window's own
        // layout.
        QWidget* panel = owner ? owner : m_navigator ? m_navigator->CentralPanel() : m_mainWindow;
        view = factories().CreateView(*this, panel, dataClass);
        Add(view);
    }
    if (m_currentView && m_currentView != view) {
        TViewFormBase* previous = m_currentView;
        // Cleared before the close, so the old view stops being current even if its close is
        // refused.
        m_currentView = nullptr;
        previous->close();
    }
    if (view) {
        m_currentView = view;
        view->show();
        view->Refresh(subKind, refresh);
        // A forced fill leaves the quick filter as it is: a list made anew has none yet.
        if (created && refresh)
            view->UpdateInViewFilterPanel();
    }
    return view;
}

TEditFormBase* TFormManager::OpenEditForm(QWidget* opener, DataClass dataClass, qint64 id, bool takeOver) {
    // Id 0 is a new record, which needs no right.
    if (id != 0) {
        TDM* dm = TDM::instance();
        const TFormFactories& f = factories();
        const int user = CurrentUser().Id;
        // A missing data module or an unregistered right answers no.
        auto allowed = [&](const auto& right) {
            return dm && right && right(dm->DBTransaction, dataClass, user, id);
        };
        // With takeOver unset only the edit right counts. With it set, a user lacking both rights
        // still gets the card and a null answer.
        if (!allowed(f.ObjectAllowEdit) && (!takeOver || !allowed(f.ObjectAllowChangeRight))) {
            OpenCard(opener, dataClass, id);
            return nullptr;
        }
    }
    auto* form = static_cast<TEditFormBase*>(FindForm(EditKind, dataClass, id));
    const bool created = !form;
    if (created && factories().CreateEditForm) {
        form = factories().CreateEditForm(*this, dataClass, takeOver, 0, 0, id);
        Add(form);
    }
    if (!form)
        return nullptr;
    // Only a window just made is moved; one found open stays where the user put it.
    const bool placed = created && opener;
    if (placed)
        placeNearOpener(form, opener, dataClass, id);
    bringUp(form, placed);
    return form;
}

TEditFormBase* TFormManager::OpenNewEditForm(QWidget* opener, DataClass dataClass, qint64 sourceId,
                                             DataClass sourceDataClass) {
    if (!factories().CreateEditForm)
        return nullptr;
    // No lookup: id 0 is not unique, so each call makes another window.
    TEditFormBase* form = factories().CreateEditForm(*this, dataClass, false, sourceDataClass, sourceId, 0);
    if (!form)
        return nullptr;
    Add(form);
    if (opener)
        placeNearOpener(form, opener, dataClass, 0);
    bringUp(form, opener != nullptr);
    return form;
}

TCardFormBase* TFormManager::OpenCard(QWidget* opener, DataClass dataClass, qint64 id) {
    auto* card = static_cast<TCardFormBase*>(FindForm(CardKind, dataClass, id));
    bool placed = false;
    if (!card && factories().CreateCardForm) {
        card = factories().CreateCardForm(*this, dataClass, id);
        if (!card)
            return nullptr;
        Add(card);
        placed = opener != nullptr;
        if (placed)
            placeNearOpener(card, opener, dataClass, id);
    }
    if (!card)
        return nullptr;
    bringUp(card, placed);
    // Every showing of a card counts, also of one that was open already.
    TDM* dm = TDM::instance();
    if (dm && factories().RecordObjectView) {
        const TCurrentUser& u = CurrentUser();
        // 2 when the card is opened from a match window, 1 otherwise.
        const int viewInterface = qobject_cast<TAutoMatchFormBase*>(opener) ? 2 : 1;
        try {
            factories().RecordObjectView(dm->DBUpdateTransaction, dataClass, u.AgencyId, id, u.FilialId, u.Id,
                                         viewInterface);
        } catch (const std::exception& e) {
            // A failed recording is only logged; the card is still shown and returned.
            WriteErrorLog(QStringLiteral("Ошибка при фиксировании показа карточки объекта."), &e, true);
        }
    }
    return card;
}

bool TFormManager::CreateCardDocument(QWidget* opener, int format, qint64 id, DataClass dataClass) {
    // False when no maker is registered.
    return factories().CreateCardDocument && factories().CreateCardDocument(opener, format, id, dataClass);
}

TBuildingSchemeFormBase* TFormManager::OpenBuildingScheme(QWidget* opener, const TBuildingAddress& address,
                                                          int flatNumber, int agencyId) {
    TBuildingSchemeFormBase* scheme = FindBuildingSchemeForm(address, agencyId);
    const bool found = scheme;
    if (!scheme && factories().CreateBuildingScheme) {
        scheme = factories().CreateBuildingScheme(*this, address, agencyId, flatNumber);
        Add(scheme);
    }
    if (!scheme)
        return nullptr;
    // Unlike the other kinds, a scheme found open is also moved near a given opener.
    if (opener)
        placeNearOpener(scheme, opener, 0, 0);
    bringUp(scheme, opener != nullptr);
    // A new scheme gets its flat through the maker; one found open is told to select it.
    if (found)
        scheme->SelectFlat(flatNumber);
    return scheme;
}

TAutoMatchFormBase* TFormManager::OpenAutoMatch(QWidget* opener, DataClass dataClass, qint64 id,
                                                int sourceTab) {
    auto* form = static_cast<TAutoMatchFormBase*>(FindForm(AutoMatchKind, dataClass, id));
    bool placed = false;
    if (!form && factories().CreateAutoMatch) {
        // True without an opener or when the opener is a card.
        const bool fromCard = !opener || qobject_cast<TCardFormBase*>(opener);
        form = factories().CreateAutoMatch(*this, dataClass, fromCard, id);
        if (!form)
            return nullptr;
        Add(form);
        placed = opener != nullptr;
        if (placed)
            form->setGeometry(opener->geometry());
    }
    if (!form)
        return nullptr;
    // Runs for both a found and a new window, before it is shown.
    form->ShowSource(sourceTab);
    bringUp(form, placed);
    return form;
}

void TFormManager::placeNearOpener(QWidget* form, QWidget* opener, DataClass dataClass, qint64 id) const {
    auto* match = qobject_cast<TAutoMatchFormBase*>(opener);
    // Editing record 42 of class 3 from the match window of that record opens over it; schemes
    // pass class 0 and never match.
    if (match && dataClass != 0 && match->GetDataClass() == dataClass && match->ObjectId() == id) {
        form->setGeometry(opener->geometry());
    } else {
        // A list opens its records near the main window it sits in, not near its place inside it.
        // The frames' corners are 20 pixels apart.
        const QMargins frame = WindowFrameMargins(form);
        // With the opener's frame corner at (100,50) and a frame of left 8 and top 31, the area
        // goes to (128,101), putting the new frame's corner at (120,70).
        MoveWindowArea(form, opener->window()->frameGeometry().topLeft() +
                                 QPoint(20 + frame.left(), 20 + frame.top()));
    }
}

void TFormManager::bringUp(QWidget* form, bool placed) {
    // A window opened from a modal one (a chooser, the phone search) would stay blocked by it.
    QWidget* modal = QApplication::activeModalWidget();
    // Qt applies a modality change to a visible window only when it is shown again, hence the hide
    // first.
    if (modal && modal != form && form->windowModality() == Qt::NonModal) {
        if (form->isVisible())
            form->hide();
        form->setWindowModality(Qt::ApplicationModal);
    }
    form->show();
    // Show alone leaves a minimized window minimized; this restores it, keeping a maximized one
    // maximized.
    if (form->isMaximized())
        form->showMaximized();
    else
        form->showNormal();
    // The opener's place may put the window past the screen's edge. A window placed here is
    // moved at its final size: the one the show loaded and the layout of what the show built.
    // A window found open, where the user may have put it, only gets its title bar back.
    if (placed) {
        // Activating the layout settles the size before the move measures it.
        if (QLayout* layout = form->layout())
            layout->activate();
        MoveWindowOnScreen(form);
    } else {
        KeepTitleBarOnScreen(form);
    }
    form->raise();
    form->activateWindow();
}

void TFormManager::RefreshView(DataClass dataClass, bool refreshCounts, qint64 id) {
    auto* view = static_cast<TViewFormBase*>(FindForm(ViewKind, dataClass, 0));
    if (!view)
        return;
    view->RefreshObject(id);
    if (refreshCounts && m_navigator)
        m_navigator->RefreshCounts();
}

void TFormManager::RefreshViewToolbar() {
    if (m_currentView)
        m_currentView->UpdateInViewFilterPanel();
}

void TFormManager::UpdateCommentsAction() {
    TDM* dm = TDM::instance();
    enableCommentsAction(CurrentUser().LocalAccess && dm && dm->HasUnreadComments());
}

void TFormManager::enableCommentsAction(bool enabled) {
    // Looked up by object name on each call; without a main window or such an action nothing
    // happens.
    if (QAction* action =
            m_mainWindow ? m_mainWindow->findChild<QAction*>(QStringLiteral("acViewObjectComment")) : nullptr)
        action->setEnabled(enabled);
}

bool TFormManager::CloseAll() {
    if (m_closingAll) {
        // Asked again from a closing window's own handler: that window is the one to see.
        if (m_closingForm)
            m_closingForm->show();
        return false;
    }
    m_closingAll = true;
    // The flags are reset on every return, including the early refusal.
    struct Reset {
        TFormManager* m;
        ~Reset() {
            m->m_closingAll = false;
            m->m_closingForm = nullptr;
        }
    } reset{this};
    while (!m_forms.isEmpty()) {
        const qsizetype last = m_forms.size() - 1;
        TDVForm* form = m_forms[last];
        if (form == m_currentView)
            m_currentView = nullptr;
        m_closingForm = form;
        form->close();
        // A refused close leaves the window at its index. With three windows, an accepted close of
        // index 2 shrinks the list to 2 and the loop goes on, while a refusal keeps it at index 2
        // and returns false. Checking the index also copes with a close that removed other
        // windows.
        if (last < m_forms.size() && m_forms[last] == form)
            return false;
    }
    m_currentView = nullptr;
    return true;
}

void TFormManager::CloseAllForExit(bool ask) {
    if (m_closingAll)
        return;
    m_closingAll = true;
    struct Reset {
        TFormManager* m;
        ~Reset() {
            m->m_closingAll = false;
            m->m_closingForm = nullptr;
        }
    } reset{this};
    // A reversed snapshot of guarded pointers, because a close may delete or remove other windows
    // while the walk goes on.
    QList<QPointer<TDVForm>> forms;
    for (TDVForm* f : std::as_const(m_forms))
        forms.prepend(f);
    for (const QPointer<TDVForm>& form : std::as_const(forms)) {
        // Gone already, or closed by a window before it.
        if (!form || !m_forms.contains(form.data()))
            continue;
        if (form == m_currentView)
            m_currentView = nullptr;
        m_closingForm = form;
        auto* editor = qobject_cast<TEditFormBase*>(form.data());
        // Without ask, edit windows skip the normal close and go straight to CloseForExit.
        if (ask || !editor)
            form->close();
        // Reached by an editor still listed, whether it refused its close or was never asked.
        if (editor && form && m_forms.contains(form.data()))
            editor->CloseForExit();
    }
    m_currentView = nullptr;
}

void TFormManager::CloseCurrentView() {
    if (!m_currentView)
        return;
    TViewFormBase* view = m_currentView;
    // Cleared before the close, as in ShowView.
    m_currentView = nullptr;
    view->close();
}
