#pragma once

// The window "Автопоиск" of one offer or demand: a tab per match source with its count, the
// grid of the tab's counterparts, the side panel that acts on the selected one, and the
// toolbar.

#include "core/ui/FormManager.h"

#include <memory>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QToolBar;
class QTreeView;
class TAutoMatchObjectController;
class TAutoMatchObjectEditor;

namespace fb {
class Transaction;
}

class TfmViewAutoMatchObjects : public TAutoMatchFormBase {
    Q_OBJECT
public:
    TfmViewAutoMatchObjects(TFormManager* manager, DataClass dataClass, bool fromCard, qint64 id);
    ~TfmViewAutoMatchObjects() override;

    qint64 ObjectId() const override { return m_objectId; }
    // Remembers the tab to select first (0: none) and shows the window; a window already
    // filled turns to that tab at once.
    void ShowSource(int sourceTab) override;

    // A window opened from a card, or whose user may not edit the object, writes nothing.
    bool ReadOnly() const { return m_readOnly; }
    TAutoMatchObjectController* Controller() const { return m_controller.get(); }
    TAutoMatchObjectEditor* Editor() const { return m_editor; }

    QToolBar* tbTop;
    QTabBar* tcMatchSources;
    QTreeView* gdMatchObjects;
    QWidget* pnMatchProcess;
    QWidget* pnProcessButtons;
    QPushButton* btInWork;
    QPushButton* btNotApplicable;
    QPushButton* btInSpam;
    QWidget* pnContactInfo;
    QListWidget* lbContactPhones;
    QPlainTextEdit* mmContactInfo;
    QAction* acReturn;
    QAction* acExcel;
    QAction* acUpdate;
    QAction* acSwitchOff;
    QAction* acFields;
    QAction* acInvite;
    QAction* acComments;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void DoShow();
    // After the window is on the screen: the tabs, the remembered one selected, everything
    // loaded.
    void AfterShow();
    // Counts and rows anew; an error is logged and shown.
    void RefreshAll();
    void MatchSourcesChange();
    // Whether a matching run would match the object: the user's own active offer with its
    // auto-search on.
    bool RunCanMatch();
    // The controller's ApplySource; the first one sets the starting column widths.
    void ApplySource();
    void SetColumnWidths();

    void ExecuteReturn();
    void ExecuteExcel();
    void ExecuteUpdate();
    void ExecuteSwitchOff();
    void ExecuteComments();

    qint64 m_objectId;
    bool m_fromCard;
    bool m_allowEdit = false;
    bool m_readOnly = true;
    int m_sourceToSelect = 0;
    bool m_shown = false;
    bool m_loaded = false;
    bool m_widthsSet = false;
    std::unique_ptr<fb::Transaction> m_transaction;
    TAutoMatchObjectEditor* m_editor = nullptr; // lives with the phone list
    std::unique_ptr<TAutoMatchObjectController> m_controller;
};

// The window manager's maker of the match window.
TAutoMatchFormBase* CreateViewAutoMatchObjects(TFormManager& manager, DataClass dataClass, bool fromCard,
                                               qint64 id);

// Makes the window manager open match windows (a maker already set keeps the classes this
// one does not know).
void RegisterAutoMatchWindow();
