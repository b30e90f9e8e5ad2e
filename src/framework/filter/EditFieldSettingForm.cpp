/*
 * A dialog that edits one row of VIEW_FIELD_SETTINGS, keyed by the current user, a data class and
 * a field id. It shows the reference caption read-only and lets the user edit the caption, width
 * and two colours. The constructor builds the widgets and the query, the record and the TEditData,
 * and fills the three key parameters; fields are bound and the record opened on the first show.
 * The colours are not bound fields: an after-load hook paints the swatches from the record, and a
 * before-post hook writes back only the swatches the user changed. Clicks on a swatch reach the
 * dialog through an event filter and open one shared colour dialog; OK saves and closes only on
 * success.
 */
#include "framework/filter/EditFieldSettingForm.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/DataSet.h"
#include "firebird/Transaction.h"
#include "framework/edit/DVControl.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditDataSet.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/ViewFieldOptions.h"
#include "platform/MessageBox.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The LEFT JOIN keeps the settings row even without a matching reference row, whose caption is
// then NULL; the three named parameters are set in the constructor.
const char* const kSelect = "SELECT VFS.*, RVF.CAPTION DEFAULT_CAPTION FROM VIEW_FIELD_SETTINGS VFS\n"
                            "LEFT JOIN REFERENCE_VIEW_FIELD RVF ON RVF.ID=VFS.FIELD_ID\n"
                            "WHERE (VFS.DBUSER_ID=:DBUSER_ID) AND (VFS.DATA_CLASS=:DATA_CLASS) AND "
                            "(VFS.FIELD_ID=:FIELD_ID)";

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    // The object name lets Qt find the label by name.
    l->setObjectName(QLatin1String(name));
    return l;
}

// The swatch's colour; a swatch the user changed carries 1 in its "tag".
QColor swatchColor(const QLabel* image) { return image->property("color").value<QColor>(); }

// A NULL colour is the default colour as -1 is.
int storedColor(const TEditDataSet& record, const QString& field) {
    const int i = record.FieldIndex(field);
    // A stored value is narrowed from 64 bits to int before conversion.
    return record.IsNull(i) ? -1 : int(record.AsInt64(i));
}

} // namespace

TfmEditFieldSetting::TfmEditFieldSetting(QWidget* owner, fb::Transaction& transaction, int dataClass, int fieldId)
    : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmEditFieldSetting"));
    setWindowTitle(QStringLiteral("Настройка отображения колонки"));

    auto* Label1 = makeLabel(this, "Label1", QStringLiteral("Колонка"));
    laField = makeLabel(this, "laField", QString());
    QFont bold = laField->font();
    bold.setBold(true);
    laField->setFont(bold);
    Label2 = makeLabel(this, "Label2", QStringLiteral("Заголовок"));
    edCaption = new QLineEdit(this);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    auto* Label4 = makeLabel(this, "Label4", QStringLiteral("Ширина"));
    edWidth = new TSpinEdit(this);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    auto* Label3 = makeLabel(this, "Label3", QStringLiteral("Цвет фона"));
    imBGColor = makeLabel(this, "imBGColor", QString());
    auto* Label5 = makeLabel(this, "Label5", QStringLiteral("Цвет символов"));
    imFGColor = makeLabel(this, "imFGColor", QString());
    // Tag 0 marks a swatch as unchanged; the event filter routes its clicks to ChooseColor.
    for (QLabel* image : {imBGColor, imFGColor}) {
        image->setFixedSize(ScaleValue(49), ScaleValue(21));
        image->setProperty("tag", 0);
        image->installEventFilter(this);
    }
    laExample = makeLabel(this, "laExample", QStringLiteral("Текст"));
    QFont big = bold;
    big.setPixelSize(ScaleValue(32));
    laExample->setFont(big);
    laExample->setAutoFillBackground(true);
    laExample->setAlignment(Qt::AlignCenter);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    ColorDialog = new QColorDialog(this);
    ColorDialog->setObjectName(QStringLiteral("ColorDialog"));
    // One non-native colour dialog serves both swatches.
    ColorDialog->setOptions(QColorDialog::DontUseNativeDialog);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(laField, 0, 1, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(edCaption, 1, 1, 1, 3);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(edWidth, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(imBGColor, 3, 1);
    grid->addWidget(Label5, 4, 0);
    grid->addWidget(imFGColor, 4, 1);
    // The sample text spans rows 2 to 4 and columns 2 to 3, beside the width and colours.
    grid->addWidget(laExample, 2, 2, 3, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);
    setFixedSize(ScaleValue(345), ScaleValue(177));

    connect(btOK, &QPushButton::clicked, this, &TfmEditFieldSetting::OkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The record and the edit data keep references to the query. Members are destroyed in reverse
    // order of declaration, so the edit data goes first and the query last.
    DataQuery = std::make_unique<fb::DataSet>(transaction, QString::fromUtf8(kSelect));
    // The record is given the table to write and the three key field names that match the query's
    // parameters.
    m_record = std::make_unique<TEditDataSet>(*DataQuery, transaction, QStringLiteral("VIEW_FIELD_SETTINGS"),
                                              QStringList{QStringLiteral("DBUSER_ID"), QStringLiteral("DATA_CLASS"),
                                                          QStringLiteral("FIELD_ID")});
    m_editData = std::make_unique<TEditData>(this, *m_record, ::DataClass(0), 0, 0);
    m_editData->OwnTransaction = false;
    // Parameters are passed as decimal strings under the same names as in kSelect.
    m_editData->SetParam(QStringLiteral("DBUSER_ID"), QString::number(CurrentUser().Id));
    m_editData->SetParam(QStringLiteral("DATA_CLASS"), QString::number(dataClass));
    m_editData->SetParam(QStringLiteral("FIELD_ID"), QString::number(fieldId));
    // The hooks' results come from the try blocks of LoadColors and StoreColors, false when an
    // exception was logged.
    m_editData->OnAfterLoad = [this] { return LoadColors(); };
    m_editData->OnBeforePost = [this] { return StoreColors(); };
}

TfmEditFieldSetting::~TfmEditFieldSetting() = default;

void TfmEditFieldSetting::showEvent(QShowEvent* event) {
    TParentedForm::showEvent(event);
    // Binding fields and opening the record happen only once, however often the dialog is shown.
    if (m_shown)
        return;
    m_shown = true;
    m_editData->AddField(laField, QStringLiteral("DEFAULT_CAPTION"));
    // The caption is required, and the text of its label names it.
    m_editData->AddField(edCaption, QStringLiteral("CAPTION"), Label2->text(), {}, false, dcfRequired);
    m_editData->AddField(edWidth, QStringLiteral("WIDTH"));
    m_editData->Open();
    if (m_editData->Failed)
        ShowErrorMessage(this);
}

bool TfmEditFieldSetting::eventFilter(QObject* watched, QEvent* event) {
    // A button release on either swatch opens the chooser and is consumed; all other events go on
    // to the base filter.
    if (event->type() == QEvent::MouseButtonRelease && (watched == imBGColor || watched == imFGColor)) {
        ChooseColor(static_cast<QLabel*>(watched));
        return true;
    }
    return TParentedForm::eventFilter(watched, event);
}

bool TfmEditFieldSetting::LoadColors() {
    try {
        const QColor bg = StoredColorToQColor(storedColor(*m_record, QStringLiteral("BG_COLOR")));
        const QColor fg = StoredColorToQColor(storedColor(*m_record, QStringLiteral("FG_COLOR")));
        // When the stored colour gives an invalid QColor, the palette's Base and Text colours are
        // shown.
        PaintSwatch(imBGColor, bg.isValid() ? bg : palette().color(QPalette::Base));
        PaintSwatch(imFGColor, fg.isValid() ? fg : palette().color(QPalette::Text));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

bool TfmEditFieldSetting::StoreColors() {
    try {
        // Only swatches with tag 1 are written, so an untouched colour keeps its stored value,
        // NULL included.
        if (imBGColor->property("tag").toInt() == 1)
            m_record->Set(QStringLiteral("BG_COLOR"), QColorToStoredColor(swatchColor(imBGColor)));
        if (imFGColor->property("tag").toInt() == 1)
            m_record->Set(QStringLiteral("FG_COLOR"), QColorToStoredColor(swatchColor(imFGColor)));
        return true;
    } catch (const std::exception& e) {
        WriteErrorLog(e);
        return false;
    }
}

void TfmEditFieldSetting::PaintSwatch(QLabel* image, const QColor& color) {
    // The pixmap cannot give its colour back, so the colour is also kept in the "color" property
    // that swatchColor reads.
    QPixmap pixmap(image->size());
    pixmap.fill(color);
    image->setPixmap(pixmap);
    image->setProperty("color", color);
    QPalette p = laExample->palette();
    // The background swatch sets the sample's Window colour, which autoFillBackground paints, and
    // the foreground swatch sets WindowText.
    p.setColor(image == imBGColor ? QPalette::Window : QPalette::WindowText, color);
    laExample->setPalette(p);
}

void TfmEditFieldSetting::ChooseColor(QLabel* image) {
    // The dialog opens on the swatch's colour; Cancel leaves both the swatch and its tag as they
    // were.
    ColorDialog->setCurrentColor(swatchColor(image));
    if (ColorDialog->exec() != QDialog::Accepted)
        return;
    PaintSwatch(image, ColorDialog->selectedColor());
    // The tag becomes 1 on any accepted choice, even the same colour.
    image->setProperty("tag", 1);
}

void TfmEditFieldSetting::OkClick() {
    // Only a successful save closes the dialog. A failure with an error shows the message, and a
    // refused save with an empty caption puts the focus there.
    if (m_editData->Save())
        accept();
    else if (m_editData->Failed)
        ShowErrorMessage(this);
    else if (edCaption->text().isEmpty())
        edCaption->setFocus();
}

bool EditColumnSetting(QWidget* owner, fb::Transaction& transaction, int dataClass, int fieldId) {
    // The dialog lives on the stack and runs modally; its record and edit data go with it.
    TfmEditFieldSetting dialog(owner, transaction, dataClass, fieldId);
    return dialog.exec() == QDialog::Accepted;
}
