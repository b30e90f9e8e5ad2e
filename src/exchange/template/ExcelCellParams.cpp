/*
 * Builds a modal dialog from a TExcelCellParams record, keeps a fixed-size sample label in step
 * with every control, and reads the controls back into a new record. The constructor fills the
 * width spinner, the alignment list, the word-wrap box and the font controls, then connects each
 * one's change signal to UpdateSample. It also calls UpdateSample once so the sample matches the
 * starting values. EditCellParams runs the dialog and overwrites the caller's record from Result
 * only when the dialog is accepted.
 */
#include "exchange/template/ExcelCellParams.h"

#include "exchange/template/FontParams.h"
#include "exchange/template/TemplateWidgets.h"
#include "framework/edit/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A section heading: the label takes the given object name and a bold copy of its own font, so
// only the weight changes.
QLabel* heading(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    return l;
}

} // namespace

TfmEditExcelCellParams::TfmEditExcelCellParams(QWidget* owner, const TExcelCellParams& params)
    : TParentedForm(owner) {
    setObjectName(QStringLiteral("fmEditExcelCellParams"));
    setProperty("HelpContext", 207);
    setWindowTitle(QStringLiteral("Параметры отображения"));
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(heading(this, "laColumn", QStringLiteral("Колонка ")));
    auto* columnGrid = new QGridLayout;
    auto* laWidth = TemplateLabel(this, "laWidth", QStringLiteral("Ширина:"));
    edWidth = new TSpinEdit(this);
    edWidth->setObjectName(QStringLiteral("edWidth"));
    edWidth->SetValueType(TSpinEdit::TValueType::Float);
    edWidth->SetNonNegative(true);
    edWidth->SetValue(params.Width);
    laWidth->setBuddy(edWidth);
    auto* laAlign = TemplateLabel(this, "laAlign", QStringLiteral("Выравнивание:"));
    cbAlign = new QComboBox(this);
    cbAlign->setObjectName(QStringLiteral("cbAlign"));
    cbAlign->addItems({QStringLiteral("По левому краю"), QStringLiteral("По центру"), QStringLiteral("По правому краю")});
    // A stored alignment outside 0..2, for example 5, shows as left (index 0), so Result then
    // gives 0 back.
    cbAlign->setCurrentIndex(params.Align >= 0 && params.Align <= 2 ? params.Align : 0);
    laAlign->setBuddy(cbAlign);
    cbWordWrap = new QCheckBox(QStringLiteral("Перенос по словам"), this);
    cbWordWrap->setObjectName(QStringLiteral("cbWordWrap"));
    cbWordWrap->setChecked(params.WordWrap);
    columnGrid->addWidget(laWidth, 0, 0);
    columnGrid->addWidget(edWidth, 0, 1);
    columnGrid->addWidget(laAlign, 1, 0);
    columnGrid->addWidget(cbAlign, 1, 1);
    columnGrid->addWidget(cbWordWrap, 2, 0, 1, 2);
    // The empty third column takes all extra width, so the label and control columns keep their
    // natural sizes.
    columnGrid->setColumnStretch(2, 1);
    layout->addLayout(columnGrid);

    layout->addWidget(heading(this, "laFont", QStringLiteral("Шрифт ")));
    auto* fontGrid = new QGridLayout;
    Font = new TExcelFontControls(this, fontGrid, 0, params.Font);
    // The stretch column soaks up extra width, so the font controls keep their natural widths.
    fontGrid->setColumnStretch(4, 1);
    layout->addLayout(fontGrid);

    layout->addWidget(heading(this, "laSampleHeading", QStringLiteral("Образец ")));
    laSample = new QLabel(QStringLiteral("Съешь еще этих мягких французских булок и запей ароматным кофе"), this);
    laSample->setObjectName(QStringLiteral("laSample"));
    laSample->setAutoFillBackground(true);
    // The box keeps its size whatever the font: a large size shows only part of the text.
    laSample->setFixedSize(ScaleValue(289), ScaleValue(65));
    layout->addWidget(laSample);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edWidth, &TSpinEdit::changed, this, &TfmEditExcelCellParams::UpdateSample);
    connect(cbAlign, &QComboBox::currentIndexChanged, this, &TfmEditExcelCellParams::UpdateSample);
    connect(cbWordWrap, &QCheckBox::toggled, this, &TfmEditExcelCellParams::UpdateSample);
    connect(Font, &TExcelFontControls::changed, this, &TfmEditExcelCellParams::UpdateSample);
    new TExcelDialogKeys(this, btOK);
    // The sample is drawn once here because no change signal has fired yet.
    UpdateSample();
    // The scaled design size, grown wherever the laid-out contents need more room.
    resize(QSize(ScaleValue(313), ScaleValue(281)).expandedTo(sizeHint()));
}

void TfmEditExcelCellParams::UpdateSample() {
    // Indexed by the alignment list's index; index -1 (nothing chosen) falls back to left, like
    // any value outside 0..2.
    static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    const int align = cbAlign->currentIndex();
    laSample->setAlignment(kAlign[align >= 0 && align <= 2 ? align : 0] | Qt::AlignVCenter);
    laSample->setWordWrap(cbWordWrap->isChecked());
    // The sample always uses Arial, and only its size and style come from the controls. Style bits
    // are 1 bold, 2 italic and 4 underline, so style 5 gives bold underlined text.
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(Font->Size());
    const int style = Font->Style();
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    laSample->setFont(f);
    QPalette p = laSample->palette();
    // The swatches' shown colours paint the sample, while Result stores their StoredColor values.
    p.setColor(QPalette::Window, Font->imBgColor->Shown());
    p.setColor(QPalette::WindowText, Font->imFgColor->Shown());
    laSample->setPalette(p);
}

// Builds a new record from the controls alone, so nothing from the starting record survives unless
// a control holds it.
TExcelCellParams TfmEditExcelCellParams::Result() const {
    TExcelCellParams params;
    params.Width = edWidth->Value();
    // The list has exactly three items, so the index stored is 0..2, or -1 if nothing is chosen.
    params.Align = cbAlign->currentIndex();
    params.WordWrap = cbWordWrap->isChecked();
    // A chosen colour is the dialog's at once: both swatches hold the values to store.
    params.Font.BgColor = Font->imBgColor->StoredColor();
    params.Font.FgColor = Font->imFgColor->StoredColor();
    params.Font.Size = Font->Size();
    params.Font.Style = Font->Style();
    return params;
}

// The dialog reads params when it is built. The caller's record changes only when the dialog ends
// with Accepted.
bool EditCellParams(QWidget* owner, TExcelCellParams& params) {
    TfmEditExcelCellParams dialog(owner, params);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    params = dialog.Result();
    return true;
}
