/*
 * Lists the agency's unblocked users in a TViewForm grid whose three columns are defined in code,
 * and lets the user bind the focused user to this computer or release that binding through
 * ServerLink. The focused row's LOCAL_ACCESS decides which of the two actions is enabled. After a
 * successful change, the row is refreshed and the actions are evaluated again. A change to the
 * current user's own binding sets a flag and emits ownBindingSet. ShowUsersWindow runs its own
 * event loop until the window is destroyed, then reports whether that signal came.
 */
#include "settings/UsersWindow.h"

#include "core/base/ServerLink.h"
#include "core/data/CurrentUser.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/ProgramLook.h"
#include "framework/list/ViewData.h"

#include <QAction>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Has no agency condition of its own; GetBaseWhere supplies BLOCKED=0 together with the current
// user's AGENCY_ID.
const char* const kSelect = "SELECT ID, NAME_AS, LOCAL_ACCESS, SKEY FROM DBUSER \nWHERE BLOCKED=0\nORDER BY NAME_AS";

// The list of the agency's users; the window defines its columns itself.
class TDBUserViewData : public TViewData {
public:
    using TViewData::TViewData;

protected:
    void GetBaseWhere(QString& text) override {
        text = QStringLiteral("BLOCKED=0 and AGENCY_ID=") + QString::number(CurrentUser().AgencyId);
    }
};

// Every toolbar button shows its text under a 32-pixel icon, is at least 65 pixels high and is at
// least the given width.
QToolButton* toolButton(QToolBar* bar, QAction* action, const QString& name, int width) {
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setMinimumWidth(width);
    button->setMinimumHeight(65);
    bar->addWidget(button);
    return button;
}

} // namespace

TfmViewDBUser::TfmViewDBUser(QWidget* owner)
    : TViewForm(nullptr, owner, 0, QString::fromLatin1(kSelect), nullptr, false, [](TViewForm& f) {
          // The view form calls this factory to build its data object, which defines its own
          // columns instead of using any stored ones.
          auto data = std::make_unique<TDBUserViewData>(&f, nullptr, quint8(0), f.DataGrid(), *f.DataQuery());
          TViewData* d = data.get();
          d->SetUseStoredColumns(false);
          d->OnColumnsLoaded = [d] {
              const struct {
                  const char* field;
                  const char* caption;
                  int width;
              } columns[] = {{"NAME_AS", "Имя пользователя", 180},
                             {"LOCAL_ACCESS", "Локальный доступ", 100},
                             {"SKEY", "Привязан к компьютеру", 130}};
              for (const auto& c : columns) {
                  const int i = d->Columns().AddOption(0, QString::fromLatin1(c.field), {}, QString::fromUtf8(c.caption),
                                                       c.width, -1, -1, 0, {}, {}, true);
                  // Every column added at an index above 0 gets CheckMark set, which here means
                  // the two flag columns; the name at index 0 does not.
                  d->Columns().GetItem(i)->CheckMark = i > 0;
              }
          };
          // The fill resets the grid's sections: the widths are put back after it, each at
          // least as wide as its caption.
          d->OnAfterFill = [d] {
              if (QTreeView* grid = d->Grid())
                  for (int i = 0; i < d->Columns().Count(); ++i)
                      grid->setColumnWidth(i, std::max<int>(d->Columns().GetItem(i)->Width,
                                                            grid->header()->sectionSizeHint(i)));
          };
          return data;
      }) {
    setObjectName(QStringLiteral("fmViewDBUser"));
    setWindowTitle(QStringLiteral("Пользователи"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setProperty("HelpContext", 801);
    resize(428, 569);

    acSetAccess = new QAction(QStringLiteral("Прикрепить к этому компьютеру"), this);
    acSetAccess->setObjectName(QStringLiteral("acSetAccess"));
    SetCommandPicture(acSetAccess, 27);
    // Both actions start disabled; DataGridChange enables one of them once a row has focus.
    acSetAccess->setEnabled(false);
    acUnsetAccess = new QAction(QStringLiteral("Открепить от компьютера"), this);
    acUnsetAccess->setObjectName(QStringLiteral("acUnsetAccess"));
    SetCommandPicture(acUnsetAccess, 28);
    acUnsetAccess->setEnabled(false);
    connect(acSetAccess, &QAction::triggered, this, &TfmViewDBUser::acSetAccessExecute);
    connect(acUnsetAccess, &QAction::triggered, this, &TfmViewDBUser::acUnsetAccessExecute);

    ButtonsBar = new QToolBar(this);
    ButtonsBar->setObjectName(QStringLiteral("dockTop"));
    ButtonsBar->setMovable(false);
    btSetAccess = toolButton(ButtonsBar, acSetAccess, QStringLiteral("btSetAccess"), 120);
    btUnsetAccess = toolButton(ButtonsBar, acUnsetAccess, QStringLiteral("btUnsetAccess"), 90);
    // Inserting at index 0 places the toolbar above the grid in the content layout.
    ContentLayout()->insertWidget(0, ButtonsBar);

    QTreeView* grid = DataGrid();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setRootIsDecorated(false);
    grid->setSortingEnabled(false); // the list sorts from its header itself
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfmViewDBUser::DataGridChange);
    // Both a change of the current row and a click on a row re-evaluate the two actions.
    connect(grid, &QTreeView::clicked, this, &TfmViewDBUser::DataGridChange);

    // Centres the window on the owner's top-level frame; without an owner, the position is left as
    // it is.
    if (owner) {
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
}

void TfmViewDBUser::Load() {
    // Runs only once, even though every show event calls it.
    if (m_loaded)
        return;
    m_loaded = true;
    Refresh(0, true);
    // Sets the actions for whichever row has focus after the first fill.
    DataGridChange();
    // The window grows to show its columns whole.
    QTreeView* grid = DataGrid();
    int columns = 0;
    for (int i = 0; i < grid->header()->count(); ++i)
        columns += grid->header()->sectionSize(i);
    // Room is the viewport width minus the width a vertical scroll bar would take. For example,
    // columns of 180+100+130=410 pixels in a 400-pixel viewport with a 17-pixel bar give room 383,
    // so the window grows by 27 pixels.
    const int room = grid->viewport()->width() - grid->verticalScrollBar()->sizeHint().width();
    if (columns > room)
        resize(width() + columns - room, height());
}

void TfmViewDBUser::showEvent(QShowEvent* event) {
    TViewForm::showEvent(event);
    Load();
}

qint64 TfmViewDBUser::focusedValue(const QString& field) {
    const TViewFieldValue* value = ViewData()->GetFocusedValue(field);
    // Truncates the value's Number to qint64; a missing field or no focused row gives 0.
    return value ? qint64(value->Number) : 0;
}

void TfmViewDBUser::DataGridChange() {
    // With no focused row, neither action applies.
    if (ViewData()->GetFocusedId() == 0) {
        acSetAccess->setEnabled(false);
        acUnsetAccess->setEnabled(false);
        return;
    }
    // A LOCAL_ACCESS of 1 means the user already has access, so only release is offered; any other
    // value offers binding instead.
    const bool set = focusedValue(QStringLiteral("LOCAL_ACCESS")) != 1;
    acSetAccess->setEnabled(set);
    acUnsetAccess->setEnabled(!set);
}

bool TfmViewDBUser::confirmRelease() {
    // Any answer other than Cancel counts as consent.
    return ShowMessageDlg(
               this,
               QStringLiteral("Производится запрет локального доступа на компьютере, к которому был привязан "
                              "пользователь.\r\nЕсли имеются изменения данных, которые не опубликованы, то они могут "
                              "быть утеряны. Для сохранения изменений требуется обновить данные. Чтобы вернуться, "
                              "нажмите Отмена.\r\nЕсли последние изменения были опубликованы, то нажмите Продолжить."),
               QStringLiteral("Запретить доступ?"), {QStringLiteral("Продолжить"), QString()}, {MsgDlgOk, MsgDlgCancel},
               MsgIcon::Question) != MsgDlgCancel;
}

void TfmViewDBUser::changed(qint64 userId) {
    if (userId == CurrentUser().Id) {
        // The flag stays set for the rest of the window's life. The signal lets ShowUsersWindow
        // learn about the change before the window is freed.
        m_ownBindingChanged = true;
        emit ownBindingSet();
    }
    // Reloads only the changed row, then re-evaluates the actions, since its LOCAL_ACCESS has
    // changed.
    RefreshRecord(userId);
    DataGridChange();
}

void TfmViewDBUser::acSetAccessExecute() {
    const qint64 id = ViewData()->GetFocusedId();
    if (id == 0)
        return;
    // Bound to another computer: binding him here takes him from there.
    if (focusedValue(QStringLiteral("SKEY")) == 1 && !confirmRelease())
        return;
    // When the server call fails, nothing is refreshed and no signal is emitted.
    if (!ServerLink().LinkUser(this, int(id)))
        return;
    changed(id);
}

void TfmViewDBUser::acUnsetAccessExecute() {
    const qint64 id = ViewData()->GetFocusedId();
    if (id == 0)
        return;
    // Releasing always asks first, whatever the row's SKEY.
    if (!confirmRelease())
        return;
    if (!ServerLink().UnlinkUser(this, int(id)))
        return;
    changed(id);
}

bool ShowUsersWindow(QWidget* owner) {
    // The window frees itself when it is closed.
    QPointer<TfmViewDBUser> window = new TfmViewDBUser(owner);
    bool ownChanged = false;
    QEventLoop loop;
    QObject::connect(window, &TfmViewDBUser::ownBindingSet, &loop, [&ownChanged] { ownChanged = true; });
    // Destroying the window ends the local loop; the loop is only entered if the window still
    // exists after show.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (window)
        loop.exec();
    return ownChanged;
}
