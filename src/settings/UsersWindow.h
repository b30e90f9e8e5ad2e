#pragma once

#include "framework/list/ViewForm.h"

class QAction;
class QToolBar;
class QToolButton;

// The users window "Пользователи": the agency's active users with their local access and
// their binding to a computer; an administrator binds a user to this computer or releases
// him, both through the central server.
class TfmViewDBUser : public TViewForm {
    Q_OBJECT
public:
    explicit TfmViewDBUser(QWidget* owner);

    // Whether the binding of the current user himself was changed.
    bool OwnBindingChanged() const { return m_ownBindingChanged; }
    // Loads the list (once; also when shown).
    void Load();

    QToolBar* ButtonsBar = nullptr;
    QToolButton* btSetAccess = nullptr;
    QToolButton* btUnsetAccess = nullptr;
    QAction* acSetAccess = nullptr;
    QAction* acUnsetAccess = nullptr;

signals:
    // The current user's own binding was changed.
    void ownBindingSet();

public slots:
    void DataGridChange();
    void acSetAccessExecute();
    void acUnsetAccessExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The focused row's value of the field as a number; 0 without a row.
    qint64 focusedValue(const QString& field);
    bool confirmRelease();
    void changed(qint64 userId);

    bool m_ownBindingChanged = false;
    bool m_loaded = false;
};

// Shows the window modally; true when the current user's own binding was changed.
bool ShowUsersWindow(QWidget* owner);
