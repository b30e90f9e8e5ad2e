/*
 * Looks up the objects a phone number belongs to and lists them in a view window. The query
 * returns objects whose own number matches. Through OBJECT_CONTACT it also returns the objects
 * linked to a data-class-11 row that has the number. TSearchPhoneData fixes the columns and turns
 * DATA_CLASS into the type text. Search puts the number into :PHONE and refills the grid,
 * fitDescription sizes the columns, and a double click opens the focused row's edit form.
 * ShowSearchPhone runs the window modally until it is destroyed.
 */
#include "editing/phones/SearchPhone.h"

#include "core/base/DataClasses.h"
#include "core/base/TextUtils.h"
#include "core/data/References.h"
#include "core/fieldtexts/FieldRow.h"
#include "firebird/DataSet.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/list/ViewData.h"
#include "platform/MessageBox.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// UNION, not UNION ALL, drops any row that both branches return alike.
const char* const kSearchPhoneSql =
    "SELECT op.object_id id, n.NOTE_STR, op.data_class, op.PHONE, o.AGENT_ID FROM OBJECT_PHONE_RAW op "
    "LEFT JOIN GET_OBJECT_NOTE(op.data_class, op.object_id, :DBUSER_ID) n ON 1=1 "
    "LEFT JOIN V_CHECK_OBJECT o ON o.data_class=op.data_class and o.id=op.object_id "
    "WHERE op.phone = :PHONE"
    " UNION SELECT oc.object_id id, n.NOTE_STR, oc.data_class, op.PHONE, o.AGENT_ID FROM OBJECT_PHONE_RAW op "
    "JOIN OBJECT_CONTACT oc ON op.data_class=11 and oc.contact_id=op.object_id "
    "LEFT JOIN GET_OBJECT_NOTE(oc.data_class, oc.object_id, :DBUSER_ID) n ON 1=1 "
    "LEFT JOIN V_CHECK_OBJECT o ON o.data_class=oc.data_class and o.id=oc.object_id "
    "WHERE op.phone = :PHONE";

namespace {

const QString kDescription = QStringLiteral("NOTE_STR");

// The rows of the window's own select, never a search or filter of the clients' list, under
// the columns of the window.
class TSearchPhoneData : public TViewData {
public:
    TSearchPhoneData(TViewForm& form, double scale)
        : TViewData(&form, nullptr, quint8(DC_CONTACT), form.DataGrid(), *form.DataQuery()) {
        // Stored column settings are not used; the columns always come from the table below.
        SetUseStoredColumns(false);
        OnColumnsLoaded = [this, scale] {
            // AGENT_ID appears three times, each looking up a different attribute of the Users
            // reference. DATA_CLASS has no caption, so it is added hidden but stays in the rows
            // for OBJECT_TYPE and OpenFocused. Widths scale: 300 at a factor of 1.25 gives 375.
            const struct {
                const char* field;
                const char* caption; // nullptr: hidden
                int width;
                const char* lookupAttribute;
            } columns[] = {
                {"OBJECT_TYPE", "Тип объекта", 80, nullptr}, {"NOTE_STR", "Описание", 300, nullptr},
                {"AGENT_ID", "Агент", 100, "NAME"},          {"AGENT_ID", "Телефон агента", 100, "ABBR"},
                {"AGENT_ID", "Email агента", 80, "EXTRA_2"}, {"DATA_CLASS", nullptr, 0, nullptr},
            };
            for (const auto& c : columns)
                Columns().AddOption(
                    0, QString::fromLatin1(c.field), {}, c.caption ? QString::fromUtf8(c.caption) : QString(),
                    int(std::lround(c.width * scale)), -1, -1, c.lookupAttribute ? RefKind::Users : 0,
                    c.lookupAttribute ? QString::fromLatin1(c.lookupAttribute) : QString(), {},
                    c.caption != nullptr);
        };
        // OBJECT_TYPE is not a column of the select; its text is made from the row's DATA_CLASS.
        // Every other cell keeps its own text.
        OnGetCellText = [](const TDataSetFieldRow& row, const QString& field, QString& text) {
            if (field == QStringLiteral("OBJECT_TYPE"))
                text = DataClassCaption(int(row.Int(QStringLiteral("DATA_CLASS"))));
        };
    }

protected:
    // Only the data set's main where clause is used, so no search or filter conditions of the list
    // are added to it.
    void GetCustomWhere(QString& text) override { text = DataSet().mainWhere(); }
};

} // namespace

TfmSearchPhone::TfmSearchPhone(QWidget* owner)
    : TViewForm(nullptr, owner, DC_CONTACT, QString::fromLatin1(kSearchPhoneSql), nullptr, false,
                [](TViewForm& f) { return std::make_unique<TSearchPhoneData>(f, f.ScaleFactor()); }) {
    setObjectName(QStringLiteral("fmSearchPhone"));
    setWindowTitle(QStringLiteral("Проверить номер телефона"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setProperty("helpContext", 506);

    ContentLayout()->setContentsMargins(9, 9, 9, 9);
    ContentLayout()->setSpacing(6);
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnTop"));
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    laPhone = new QLabel(QStringLiteral("Телефон:"), top);
    laPhone->setObjectName(QStringLiteral("laPhone"));
    edPhone = new QLineEdit(top);
    edPhone->setObjectName(QStringLiteral("edPhone"));
    edPhone->setMinimumWidth(int(std::lround(200 * ScaleFactor())));
    laPhone->setBuddy(edPhone);
    btSearch = new QPushButton(QStringLiteral("Проверить"), top);
    btSearch->setObjectName(QStringLiteral("btSearch"));
    topLayout->addWidget(laPhone);
    topLayout->addWidget(edPhone);
    topLayout->addWidget(btSearch);
    topLayout->addStretch(1);
    // The top panel goes in at index 0, above the grid, and the bottom panel goes in after it.
    ContentLayout()->insertWidget(0, top);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("pnBottom"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    btCancel = new QPushButton(QStringLiteral("Закрыть"), bottom);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(btCancel);
    ContentLayout()->addWidget(bottom);

    QTreeView* grid = DataGrid();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setRootIsDecorated(false);
    grid->setSortingEnabled(false); // the list sorts from its header itself
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    edPhone->installEventFilter(this);
    connect(btSearch, &QPushButton::clicked, this, &TfmSearchPhone::Search);
    connect(btCancel, &QPushButton::clicked, this, &TfmSearchPhone::close);
    connect(grid, &QTreeView::doubleClicked, this, &TfmSearchPhone::OpenFocused);
    // Every refill refits the columns, whatever started it.
    ViewData()->OnAfterFill = [this] { fitDescription(); };

    resize(int(std::lround(760 * ScaleFactor())), int(std::lround(420 * ScaleFactor())));
    // The window is centred on the owner's top-level frame. Example: with a frame centred at (960,
    // 540) and a 760 by 420 window whose rect centre is (379, 209), the top-left goes to (581,
    // 331).
    if (owner) {
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
}

bool TfmSearchPhone::eventFilter(QObject* watched, QEvent* event) {
    // Return and Enter are consumed here, so no default button receives them; other keys and
    // events go to the base.
    if (watched == edPhone && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Search();
            return true; // the key goes no further
        }
    }
    return TViewForm::eventFilter(watched, event);
}

void TfmSearchPhone::showEvent(QShowEvent* event) {
    TViewForm::showEvent(event);
    // Only the first show searches; a window shown again keeps its rows.
    if (m_shown)
        return;
    m_shown = true;
    // With no number the grid still shows its columns.
    Search();
    // A caller's number is typed at once.
    edPhone->setFocus();
}

void TfmSearchPhone::Search() {
    // The query compares op.phone with this text exactly, with no partial match.
    m_phone = NormalizePhone(edPhone->text());
    DataQuery()->setParam(QStringLiteral("PHONE"), m_phone);
    QHeaderView* header = DataGrid()->header();
    // Stretching of the last section is off while the grid refills. It goes back to its earlier
    // setting before fitDescription sets the widths.
    const bool stretch = header->stretchLastSection();
    header->setStretchLastSection(false);
    Refresh(0, true);
    header->setStretchLastSection(stretch);
    fitDescription();
}

void TfmSearchPhone::fitDescription() {
    TViewData* data = ViewData();
    QTreeView* grid = DataGrid();
    QHeaderView* header = grid->header();
    const int description = data->Columns().IndexOf(kDescription);
    // Nothing is done when the description column is absent or has no header section.
    if (description < 0 || description >= header->count())
        return;
    // The other columns show their caption and texts whole; the description gets the rest.
    int others = 0;
    // Only columns present in both the list and the header are measured. Hidden columns and the
    // description add nothing to others.
    for (int i = 0; i < header->count() && i < data->Columns().Count(); ++i) {
        if (i == description || header->isSectionHidden(i))
            continue;
        // Each column takes the largest of its set width, its caption's hint and its contents'
        // hint. The cast reaches QAbstractItemView's public sizeHintForColumn, which QTreeView
        // declares protected.
        const int width = std::max({int(data->Columns().GetItem(i)->Width), header->sectionSizeHint(i),
                                    static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(i)});
        grid->setColumnWidth(i, width);
        others += width;
    }
    // Example: with a viewport 700 wide, others 420 and own 300, room is 280. The description
    // stays 300 wide and missing is 20.
    const int room = grid->viewport()->width() - others;
    const int own = data->Columns().GetItem(description)->Width;
    grid->setColumnWidth(description, std::max(own, room));
    // A window too narrow for the columns widens, within its screen.
    const int missing = own + others - grid->viewport()->width();
    // Only a visible window widens, by the missing width but never beyond its screen's available
    // width; the height is kept.
    if (missing > 0 && isVisible()) {
        int width = this->width() + missing;
        if (const QScreen* s = screen())
            width = std::min(width, s->availableGeometry().width());
        resize(width, height());
    }
}

void TfmSearchPhone::OpenFocused() {
    TViewData* data = ViewData();
    const TViewNode* node = data->FocusedNode();
    // Nothing opens when no row is focused or the focused row is a group.
    if (!node || node->Values.IsGroup)
        return;
    const TViewFieldValue* dataClass = data->GetFocusedValue(QStringLiteral("DATA_CLASS"));
    const int dc = dataClass ? int(dataClass->AsInt64()) : 0;
    // A row whose DATA_CLASS is absent or outside 1 to 29 opens nothing.
    if (dc < 1 || dc > 29)
        return;
    // A contact row opens only when its description holds more than spaces.
    if (dc == DC_CONTACT) {
        const TViewFieldValue* note = data->GetFocusedValue(kDescription);
        if (!note || note->Text.trimmed().isEmpty())
            return;
    }
    if (TFormManager* manager = TFormManager::instance())
        manager->OpenEditForm(this, DataClass(dc), node->Values.Id, false);
}

void ShowSearchPhone(QWidget* owner, const QString& phone) {
    // The window frees itself when it is closed.
    QPointer<TfmSearchPhone> window = new TfmSearchPhone(owner);
    // The number is set before show, so the first showEvent searches for it at once.
    window->edPhone->setText(phone);
    QEventLoop loop;
    // The loop ends when the window is destroyed, which is how this function waits for it to
    // close.
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    // If the window is already destroyed, destroyed has fired before exec, and a loop started now
    // would never quit.
    if (window)
        loop.exec();
}
