/*
 * Builds two estate edit frames in code: a media frame and a notes frame. The media frame holds
 * three photo grids, a file list, a documents memo, a web-link list and a video embed field. The
 * notes frame holds memos with live character counters. The anonymous-namespace helpers make
 * buttons, fixed-height photo grids and growing memos, and set each one under a bold heading in a
 * grid line. The media constructor builds every widget before it creates the detail controllers
 * that take those grids and buttons, and BindFields later passes the controllers' owning pointers
 * to BindFrameFields. The notes frame attaches its counter handlers in BindFields and recomputes
 * both counters in AfterLoad.
 */
#include "editing/frames/MediaFrames.h"

#include "core/base/DataClasses.h"
#include "editing/base/EditDataObject.h"
#include "editing/base/EstateEditor.h"
#include "editing/base/ScrollNavigator.h"
#include "editing/details/DBImageViewList.h"
#include "editing/details/ObjectFiles.h"
#include "editing/details/ObjectPhoto.h"
#include "editing/details/ObjectWebLinks.h"
#include "editing/frames/FrameBindings.h"
#include "editing/frames/LawFrames.h"
#include "framework/edit/ControlEvents.h"
#include "framework/edit/EditWidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QPushButton* newMediaButton(const QString& caption, QWidget* parent, const QString& name) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// The four buttons of a photo list, named after it ("btAddPhoto" ...).
QList<QWidget*> photoButtons(QWidget* parent, const QString& suffix) {
    // The order of the list matters: newPhotoDVC reads it by index, with 0 as add, 1 as edit, 2 as
    // delete and 3 as save.
    return {newMediaButton(QStringLiteral("Добавить"), parent, QStringLiteral("btAdd") + suffix),
            newMediaButton(QStringLiteral("Изменить"), parent, QStringLiteral("btEdit") + suffix),
            newMediaButton(QStringLiteral("Удалить"), parent, QStringLiteral("btDelete") + suffix),
            newMediaButton(QStringLiteral("Сохранить в папку"), parent, QStringLiteral("btSave") + suffix)};
}

TDrawGrid* newPhotoGrid(QWidget* parent, const char* name) {
    auto* grid = new TDrawGrid(parent);
    grid->setObjectName(QLatin1String(name));
    // The minimum width follows the widget scale, so a scale of 1.5 gives 450 pixels.
    grid->setMinimumWidth(int(300 * ScaleOf(parent)));
    // The height fits exactly two rows plus both frame borders and 2 pixels. For example, a row
    // height of 24 and a frame of 1 give 48 + 2 + 2 = 52. The Fixed vertical policy keeps the
    // layout from stretching it.
    grid->setFixedHeight(2 * grid->DefaultRowHeight() + 2 * grid->frameWidth() + 2);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return grid;
}

std::unique_ptr<TDVDetail> newPhotoDVC(QWidget* owner, const QList<QWidget*>& buttons, int photoType, qint64 id,
                                       DataClass dc, TDrawGrid* grid, fb::Transaction& tr) {
    // QList::value returns nullptr past the end, and qobject_cast of null or of a non-button
    // yields null, so a short list passes null buttons instead of reading out of range.
    auto button = [&](int i) { return qobject_cast<QAbstractButton*>(buttons.value(i)); };
    // The controller takes the buttons in the reverse of the list order: save, delete, edit, add.
    return std::make_unique<TObjectPhotoDVC>(owner, button(3), button(2), button(1), button(0), photoType, id, dc, grid,
                                             tr);
}

// A memo that grows with its text (its binding resizes its line): the line's layout gives it
// whatever height the line has beyond its other rows.
QPlainTextEdit* newGrowingMemo(QWidget* parent, const char* name, int height) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setMinimumWidth(int(400 * ScaleOf(parent)));
    // The Ignored vertical policy lets the line's layout give the memo any height regardless of
    // its size hint. The designed height is kept separately and scaled, so 40 at a scale of 1.25
    // becomes 50.
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    SetDesignedHeight(memo, int(height * ScaleOf(parent)));
    return memo;
}

// A line holding a growing memo starts as tall as its other rows plus the memo's design.
void fitMemoLine(TPanel* line, QPlainTextEdit* memo) {
    // The memo's grid row gets stretch 1, so any height the line has beyond its other rows goes to
    // that row. A non-grid layout skips this step and only gets the resize.
    if (auto* grid = qobject_cast<QGridLayout*>(line->layout())) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(memo), &row, &column, &rowSpan, &columnSpan);
        grid->setRowStretch(row, 1);
    }
    line->resize(line->width(), line->sizeHint().height() + DesignedHeight(memo));
}

TPanel* addHeadedLine(QWidget* frame, QLabel* heading, const QList<QWidget*>& row) {
    // AddGridLine places the heading as the first row and the widgets as the second.
    TPanel* line = AddGridLine(frame, {{heading}, row});
    if (auto* grid = qobject_cast<QGridLayout*>(line->layout())) {
        grid->removeWidget(heading);
        // The heading is re-added so that it spans every column of the widget row, for example two
        // columns for a grid and its button column. A span of at least 1 keeps an empty row valid.
        grid->addWidget(heading, 0, 0, 1, std::max<int>(1, int(row.size())));
    }
    return line;
}

} // namespace

QLabel* NewHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // The label's own font is copied, so only the weight changes.
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

TPanel* AddPhotoLine(QWidget* frame, QLabel* heading, TDrawGrid* grid, const QList<QWidget*>& buttons) {
    // The buttons are reparented into one column widget and stacked without margins. The trailing
    // stretch keeps them at the top when the grid is taller.
    auto* column = new QWidget(frame);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget* b : buttons) {
        b->setParent(column);
        stack->addWidget(b);
    }
    stack->addStretch(1);
    TPanel* line = addHeadedLine(frame, heading, {grid, column});
    // Column 0 holds the grid, so all the extra width goes to the grid and not to the buttons.
    if (auto* layout = qobject_cast<QGridLayout*>(line->layout()))
        layout->setColumnStretch(0, 1);
    return line;
}

// --- TfrObjectPhoto --------------------------------------------------------------------------------

TfrObjectPhoto::TfrObjectPhoto(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectPhoto"));
    // The editor widget, not this frame, becomes the owner passed to the photo controllers. The
    // file and link controllers get no owner argument.
    QWidget* owner = Editor<QWidget>();
    gdPhoto = newPhotoGrid(this, "gdPhoto");
    // The list is kept because the same buttons go both into the line's layout and, at the end,
    // into the photo controller.
    const QList<QWidget*> photoButtonsList = photoButtons(this, QStringLiteral("Photo"));
    AddPhotoLine(this, NewHeading(QStringLiteral("Фотосессия объекта "), this), gdPhoto, photoButtonsList);
    gdPlan = newPhotoGrid(this, "gdPlan");
    const QList<QWidget*> planButtons = photoButtons(this, QStringLiteral("Plan"));
    laPlans = NewHeading(QStringLiteral("Планы помещений "), this);
    laPlans->setObjectName(QStringLiteral("laPlans"));
    AddPhotoLine(this, laPlans, gdPlan, planButtons);
    gdPrivatePhoto = newPhotoGrid(this, "gdPrivatePhoto");
    const QList<QWidget*> privateButtons = photoButtons(this, QStringLiteral("PrivatePhoto"));
    AddPhotoLine(this, NewHeading(QStringLiteral("Фотографии (сл) "), this), gdPrivatePhoto, privateButtons);

    gdFiles = new QTreeView(this);
    gdFiles->setObjectName(QStringLiteral("gdFiles"));
    gdFiles->setRootIsDecorated(false);
    gdFiles->setMinimumWidth(int(300 * ScaleOf(this)));
    gdFiles->setFixedHeight(int(72 * ScaleOf(this)));
    auto* btAddFile = newMediaButton(QStringLiteral("Добавить"), this, QStringLiteral("btAddFile"));
    auto* btDeleteFile = newMediaButton(QStringLiteral("Удалить"), this, QStringLiteral("btDeleteFile"));
    AddListLine(this, NewHeading(QStringLiteral("Прикрепленные файлы (сл) "), this), nullptr, gdFiles,
                {btAddFile, btDeleteFile});

    mmOther_documents = new QPlainTextEdit(this);
    mmOther_documents->setObjectName(QStringLiteral("mmOther_documents"));
    mmOther_documents->setMinimumWidth(int(400 * ScaleOf(this)));
    mmOther_documents->setFixedHeight(int(48 * ScaleOf(this)));
    addHeadedLine(this, NewHeading(QStringLiteral("Наличие прочих документов (сл) "), this), {mmOther_documents});

    gdWebLinks = new QTreeView(this);
    gdWebLinks->setObjectName(QStringLiteral("gdWebLinks"));
    gdWebLinks->setRootIsDecorated(false);
    gdWebLinks->setMinimumWidth(int(400 * ScaleOf(this)));
    gdWebLinks->setFixedHeight(int(72 * ScaleOf(this)));
    auto* btAddWebLink = newMediaButton(QStringLiteral("Добавить"), this, QStringLiteral("btAddWebLink"));
    auto* btEditWebLink = newMediaButton(QStringLiteral("Изменить"), this, QStringLiteral("btEditWebLink"));
    auto* btDeleteWebLink = newMediaButton(QStringLiteral("Удалить"), this, QStringLiteral("btDeleteWebLink"));
    AddListLine(this, NewHeading(QStringLiteral("Ссылки (сл) "), this), nullptr, gdWebLinks,
                {btAddWebLink, btEditWebLink, btDeleteWebLink});

    edVIDEO_WEBLINK = new QLineEdit(this);
    edVIDEO_WEBLINK->setObjectName(QStringLiteral("edVIDEO_WEBLINK"));
    edVIDEO_WEBLINK->setMinimumWidth(int(400 * ScaleOf(this)));
    addHeadedLine(this, NewHeading(QStringLiteral("Код вставки видеоролика или 3D-панорамы "), this), {edVIDEO_WEBLINK});

    // The controllers are made only after every widget exists, with photo types 1, 2 and 4 for the
    // photos, the plans and the private photos.
    m_photos = newPhotoDVC(owner, photoButtonsList, 1, id, dataClass, gdPhoto, transaction);
    m_plans = newPhotoDVC(owner, planButtons, 2, id, dataClass, gdPlan, transaction);
    m_private = newPhotoDVC(owner, privateButtons, 4, id, dataClass, gdPrivatePhoto, transaction);
    // These typed views give access to TObjectPhotoDVC members while the unique_ptrs keep
    // ownership. The static_cast holds because newPhotoDVC always constructs a TObjectPhotoDVC.
    Photos = static_cast<TObjectPhotoDVC*>(m_photos.get());
    Plans = static_cast<TObjectPhotoDVC*>(m_plans.get());
    PrivatePhotos = static_cast<TObjectPhotoDVC*>(m_private.get());
    m_files = std::make_unique<TObjectFileDVC>(transaction, btDeleteFile, btAddFile, 1, id, dataClass, gdFiles);
    m_links = std::make_unique<TObjectWebLinkDVC>(gdWebLinks, btDeleteWebLink, btEditWebLink, btAddWebLink, 1, id,
                                                  dataClass, transaction);
}

// The destructor is defined here, where TDVDetail is complete, because the header only
// forward-declares it and the unique_ptr members need the full type to delete it.
TfrObjectPhoto::~TfrObjectPhoto() = default;

void TfrObjectPhoto::BindFields() {
    std::vector<TFrameField> rows;
    // Each row stores the address of the frame's unique_ptr member rather than the controller
    // itself, together with its Shown flag.
    auto detail = [&rows](QWidget* control, const QString& name, std::unique_ptr<TDVDetail>* owned, bool shown) {
        TFrameField row{control, name};
        row.Detail = owned;
        row.Shown = shown;
        rows.push_back(std::move(row));
    };
    // The photo and plan grids carry no field name and are shown. The private photos, files and
    // links are bound to named fields with Shown false.
    detail(gdPhoto, QString(), &m_photos, true);
    detail(gdPlan, QString(), &m_plans, true);
    detail(gdPrivatePhoto, QStringLiteral("IMG_PRIVATE"), &m_private, false);
    detail(gdFiles, QStringLiteral("OBJ_FILES"), &m_files, false);
    rows.push_back({mmOther_documents, "OTHER_DOCUMENTS", {}, QStringLiteral("Наличие прочих документов")});
    detail(gdWebLinks, QStringLiteral("OBJ_WEBLINKS"), &m_links, false);
    rows.push_back({edVIDEO_WEBLINK, "VIDEO_WEBLINK", {}, QStringLiteral("Код вставки видеоролика или 3D-панорамы")});
    // The vector's order is the order in which the rows are handed to the binder.
    BindFrameFields(FrameEditData(this), GetDataClass(), std::move(rows), ScaleOf(this));
}

bool TfrObjectPhoto::LoadExtra() {
    // The flag is reset on every load, and this frame always reports success.
    LoadError = false;
    return true;
}

void TfrObjectPhoto::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first, so the frame already has its new size when each
    // photo list recomputes its layout. The null checks cover a resize before the constructor
    // assigns the views.
    TEditFrameEstate::resizeEvent(event);
    for (TObjectPhotoDVC* list : {Photos, Plans, PrivatePhotos})
        if (list)
            list->UpdateLayout();
}

// --- TfrObjectNote ---------------------------------------------------------------------------------

TfrObjectNote::TfrObjectNote(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction)
    : TEditFrameEstate(panel, id, dataClass, transaction) {
    setObjectName(QStringLiteral("frObjectNote"));
    // The designed heights are 40 for the two service memos and 60 for the web comment, and each
    // is scaled.
    mmspecial_conditions = newGrowingMemo(this, "mmspecial_conditions", 40);
    fitMemoLine(addHeadedLine(this, NewHeading(QStringLiteral("Особые условия (сл) "), this), {mmspecial_conditions}),
                mmspecial_conditions);
    mmNote_object = newGrowingMemo(this, "mmNote_object", 40);
    fitMemoLine(addHeadedLine(this, NewHeading(QStringLiteral("Служебная информация (сл) "), this), {mmNote_object}),
                mmNote_object);
    ednote_addition = new QLineEdit(this);
    ednote_addition->setObjectName(QStringLiteral("ednote_addition"));
    ednote_addition->setMinimumWidth(int(400 * ScaleOf(this)));
    addHeadedLine(this, NewHeading(QStringLiteral("Дополнение к аннотации "), this), {ednote_addition});
    laNoteWeb = NewHeading(QStringLiteral("Комментарий (описание) "), this);
    mmNOTE_WEB = newGrowingMemo(this, "mmNOTE_WEB", 60);
    laNoteWebLength = NewCaption(QString(), this, "laNoteWebLength");
    // The web comment's line is built directly as three rows (heading, memo, counter), so the
    // counter sits below the memo instead of using addHeadedLine.
    fitMemoLine(AddGridLine(this, {{laNoteWeb}, {mmNOTE_WEB}, {laNoteWebLength}}), mmNOTE_WEB);
    mmNOTE_EXCEL = newGrowingMemo(this, "mmNOTE_EXCEL", 40);
    laNoteExcelLength = NewCaption(QString(), this, "laNoteExcelLength");
    pnNoteExcel = AddGridLine(
        this, {{NewHeading(QStringLiteral("Комментарий для выгрузки в Excel "), this)}, {mmNOTE_EXCEL}, {laNoteExcelLength}});
    // The Excel line is kept as a member and named, unlike the other lines.
    pnNoteExcel->setObjectName(QStringLiteral("pnNoteExcel"));
    fitMemoLine(pnNoteExcel, mmNOTE_EXCEL);
}

void TfrObjectNote::BindFields() {
    // The offer check decides whether an empty web comment only warns. Demands get no such flag.
    const bool offer = IsOfferDataClass(GetDataClass());
    // The counter handlers are attached at bind time, so typing in either memo updates its label.
    SetControlHandler(mmNOTE_WEB, TControlEventKind::Change, [this](QObject*) { mmNOTE_WEBChange(); });
    SetControlHandler(mmNOTE_EXCEL, TControlEventKind::Change, [this](QObject*) { mmNOTE_EXCELChange(); });
    TFrameField special{mmspecial_conditions, "SPECIAL_CONDITIONS", {}, QStringLiteral("Особые условия")};
    // MemoMaxHeight caps how far each memo can grow: 100 for special conditions, 150 for internal
    // information and 300 for the web comment.
    special.MemoMaxHeight = 100;
    TFrameField note{mmNote_object, "NOTE_OBJECT", {}, QStringLiteral("Служебная информация")};
    note.MemoMaxHeight = 150;
    TFrameField web{mmNOTE_WEB, "NOTE_WEB", {}, laNoteWeb->text(), false, quint8(offer ? dcfWarnIfEmpty : 0), true};
    web.MemoMaxHeight = 300;
    // The Excel comment keeps its height; demands have none.
    TFrameField excel{mmNOTE_EXCEL, "NOTE_EXCEL", {}, QStringLiteral("Комментарий для выгрузки в Excel")};
    // Restricting Kinds to offers keeps the Excel comment out of demands.
    excel.Kinds = FrameKinds::Offers;
    BindFrameFields(FrameEditData(this), GetDataClass(),
                    {special, note, {ednote_addition, "NOTE_ADDITION", {}, QStringLiteral("Дополнение к аннотации")},
                     web, excel},
                    ScaleOf(this));
}

void TfrObjectNote::AddNavigatorNodes() {
    // Only one group is added, and the notes frame has no sub-groups.
    EstateEditor()->ScrollNavigator()->AddGroup(GroupContainer());
}

void TfrObjectNote::AfterLoad(TEditDataSet&) {
    // Both counters are recomputed from the loaded text, so they match the record before any
    // typing.
    mmNOTE_EXCELChange();
    mmNOTE_WEBChange();
}

void TfrObjectNote::mmNOTE_EXCELChange() {
    // The count is QString::size, which counts UTF-16 code units.
    laNoteExcelLength->setText(QStringLiteral("символов: %1").arg(mmNOTE_EXCEL->toPlainText().size()));
}

void TfrObjectNote::mmNOTE_WEBChange() {
    QString text = QStringLiteral("символов: %1").arg(mmNOTE_WEB->toPlainText().size());
    // For offers the label shows a minimum of 50. This code only shows the hint and does not
    // enforce it.
    if (IsOfferDataClass(GetDataClass()))
        text += QStringLiteral(" (минимум 50)");
    laNoteWebLength->setText(text);
}
