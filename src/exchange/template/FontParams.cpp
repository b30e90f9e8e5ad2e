/*
 * The font dialog of the template export and the parts it shares with other dialogs.
 * TExcelFontControls builds the size spin, three style toggles and two colour swatches into a grid
 * the caller owns, and reports every edit through its changed signal. TColorSwatch paints a stored
 * colour and emits clicked. Choosing a colour goes through one replaceable chooser, which by
 * default shows a QColorDialog. TExcelDialogKeys gives the dialog Enter and Escape.
 * TfmEditFontParams puts these together, and its Result merges them back into the record it was
 * opened with.
 */
#include "exchange/template/FontParams.h"

#include "exchange/template/TemplateWidgets.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/ViewFieldOptions.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

bool chooseByDialog(QWidget* owner, QColor& color) {
    QColorDialog dialog(color, owner);
    dialog.setOptions(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    color = dialog.selectedColor();
    return true;
}

TExcelColorChooser& colorChooser() {
    // The chooser is built on first use and lives for the whole program. SetExcelColorChooser
    // assigns to this same object, so ChooseExcelColor calls whatever was last set.
    static TExcelColorChooser chooser = chooseByDialog;
    return chooser;
}

QToolButton* toggle(QWidget* parent, const char* name, const QString& text, const QString& hint,
                    void (QFont::*style)(bool)) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setCheckable(true);
    QFont f = button->font();
    (f.*style)(true);
    button->setFont(f);
    return button;
}

} // namespace

void SetExcelColorChooser(TExcelColorChooser chooser) {
    // An empty std::function would throw when called, so an empty chooser puts the dialog back
    // instead of being stored.
    colorChooser() = chooser ? std::move(chooser) : TExcelColorChooser(chooseByDialog);
}

bool ChooseExcelColor(QWidget* owner, QColor& color) {
    return colorChooser()(owner, color);
}

// --- TColorSwatch ---------------------------------------------------------------------------

TColorSwatch::TColorSwatch(QPalette::ColorRole noneColor, QWidget* parent) : QFrame(parent), m_noneColor(noneColor) {
    setCursor(Qt::PointingHandCursor);
}

void TColorSwatch::SetStoredColor(int color) {
    m_color = color;
    update();
}

QColor TColorSwatch::Shown() const {
    const QColor c = StoredColorToQColor(m_color);
    // A stored value that converts to no valid colour paints the palette colour of the role given
    // at construction.
    return c.isValid() ? c : palette().color(m_noneColor);
}

void TColorSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Shown());
    painter.setPen(palette().color(QPalette::Mid));
    // The outline is drawn one pixel in from the right and bottom, so all of it falls inside the
    // widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    // Only a release inside the swatch counts as a click. Pressing on it and dragging out emits
    // nothing.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
}

// --- TExcelFontControls ---------------------------------------------------------------------

TExcelFontControls::TExcelFontControls(QWidget* dialog, QGridLayout* grid, int firstRow, const TExcelFont& font)
    : QObject(dialog) {
    const auto scale = [dialog](int n) {
        const auto* form = qobject_cast<TParentedForm*>(dialog);
        // Sizes are scaled only when the dialog is a TParentedForm; in any other dialog they are
        // raw pixels.
        return form ? form->ScaleValue(n) : n;
    };
    laSize = TemplateLabel(dialog, "laSize", QStringLiteral("Размер"));
    edSize = new TSpinEdit(dialog);
    edSize->setObjectName(QStringLiteral("edSize"));
    edSize->SetValueType(TSpinEdit::TValueType::Integer);
    edSize->SetNonNegative(true);
    edSize->MinValue = 1;
    edSize->MaxValue = 100;
    // A record without a size (a column stored without one reads 0) shows the default 10, so
    // that OK does not turn it into the smallest size.
    edSize->SetValue(font.Size >= 1 && font.Size <= 100 ? font.Size : TExcelFont().Size);
    laSize->setBuddy(edSize);
    btBold = toggle(dialog, "btBold", QStringLiteral("Ж"), QStringLiteral("Полужирный"), &QFont::setBold);
    btItalic = toggle(dialog, "btItalic", QStringLiteral("К"), QStringLiteral("Курсив"), &QFont::setItalic);
    btUnderline = toggle(dialog, "btUnderline", QStringLiteral("Ч"), QStringLiteral("Подчеркнутый"), &QFont::setUnderline);
    // Style bits are 1 bold, 2 italic and 4 underline. For example, Style 5 checks bold and
    // underline.
    btBold->setChecked(font.Style & 1);
    btItalic->setChecked(font.Style & 2);
    btUnderline->setChecked(font.Style & 4);
    laBgColor = TemplateLabel(dialog, "laBgColor", QStringLiteral("Цвет фона"));
    imBgColor = new TColorSwatch(QPalette::Base, dialog);
    imBgColor->setObjectName(QStringLiteral("imBgColor"));
    laFgColor = TemplateLabel(dialog, "laFgColor", QStringLiteral("Цвет символов"));
    imFgColor = new TColorSwatch(QPalette::Text, dialog);
    imFgColor->setObjectName(QStringLiteral("imFgColor"));
    for (TColorSwatch* swatch : {imBgColor, imFgColor})
        swatch->setFixedSize(scale(49), scale(21));
    imBgColor->SetStoredColor(font.BgColor);
    imFgColor->SetStoredColor(font.FgColor);

    auto* styles = new QHBoxLayout;
    styles->setSpacing(scale(2));
    styles->addWidget(btBold);
    styles->addWidget(btItalic);
    styles->addWidget(btUnderline);
    styles->addStretch(1);
    grid->addWidget(laSize, firstRow, 0);
    grid->addWidget(edSize, firstRow, 1);
    // The style toggles share one cell spanning columns 2 and 3, right of the size.
    grid->addLayout(styles, firstRow, 2, 1, 2);
    grid->addWidget(laBgColor, firstRow + 1, 0);
    grid->addWidget(imBgColor, firstRow + 1, 1);
    grid->addWidget(laFgColor, firstRow + 1, 2);
    grid->addWidget(imFgColor, firstRow + 1, 3);

    // Size and toggle edits signal at once. Colour edits signal from choose, and only after a
    // colour was taken.
    connect(edSize, &TSpinEdit::changed, this, &TExcelFontControls::changed);
    for (QToolButton* b : {btBold, btItalic, btUnderline})
        connect(b, &QToolButton::toggled, this, &TExcelFontControls::changed);
    connect(imBgColor, &TColorSwatch::clicked, this, [this] { choose(imBgColor, BgChosen); });
    connect(imFgColor, &TColorSwatch::clicked, this, [this] { choose(imFgColor, FgChosen); });
}

int TExcelFontControls::Style() const {
    return (btBold->isChecked() ? 1 : 0) + (btItalic->isChecked() ? 2 : 0) + (btUnderline->isChecked() ? 4 : 0);
}

int TExcelFontControls::Size() const {
    bool number = false;
    const int size = edSize->Text().trimmed().toInt(&number);
    // The size is read from the text, not the spin's value. So "150" gives 100, and an empty or
    // non-numeric text gives 1.
    return number ? qBound(1, size, 100) : 1;
}

void TExcelFontControls::choose(TColorSwatch* swatch, bool& chosen) {
    // The chooser opens on the colour as painted, so a swatch showing "none" opens on the palette
    // colour.
    QColor color = swatch->Shown();
    if (!ChooseExcelColor(swatch->window(), color))
        return;
    swatch->SetStoredColor(QColorToStoredColor(color));
    // The flag is set only on an accepted choice. Result copies a swatch's colour only when its
    // flag is set.
    chosen = true;
    emit changed();
}

// --- TExcelDialogKeys -----------------------------------------------------------------------

TExcelDialogKeys::TExcelDialogKeys(QDialog* dialog, QPushButton* ok) : QObject(dialog), m_dialog(dialog), m_ok(ok) {
    dialog->installEventFilter(this);
    // Only widgets that already exist get the filter, so this object must be made after the
    // dialog's controls.
    for (QWidget* child : dialog->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool TExcelDialogKeys::eventFilter(QObject* watched, QEvent* event) {
    // Keys pressed in another window, such as a colour dialog opened from this one, pass through
    // unchanged.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != m_dialog)
        return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() runs the button's connections, so OK behaves as if pressed.
        m_ok->click();
        return true;
    case Qt::Key_Escape:
        m_dialog->reject();
        return true;
    default:
        return false;
    }
}

// --- TfmEditFontParams ----------------------------------------------------------------------

TfmEditFontParams::TfmEditFontParams(QWidget* owner, const TExcelFont& font) : TParentedForm(owner), m_font(font) {
    setObjectName(QStringLiteral("fmEditFontParams"));
    setWindowTitle(QStringLiteral("Параметры шрифта"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Font = new TExcelFontControls(this, grid, 0, font);
    // Column 3 takes the spare width, which keeps the controls packed to the left.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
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
    // Made last so every control above gets the key filter. The dialog owns it as its QObject
    // parent.
    new TExcelDialogKeys(this, btOK);
    // The start size is the scaled default, but never smaller than the layout needs.
    resize(QSize(ScaleValue(297), ScaleValue(113)).expandedTo(sizeHint()));
}

TExcelFont TfmEditFontParams::Result() const {
    // Starting from a copy of the record keeps every field the dialog does not show.
    TExcelFont font = m_font;
    // An untouched swatch leaves the record's colour, so that "none" stays none.
    if (Font->BgChosen)
        font.BgColor = Font->imBgColor->StoredColor();
    if (Font->FgChosen)
        font.FgColor = Font->imFgColor->StoredColor();
    font.Size = Font->Size();
    font.Style = Font->Style();
    return font;
}

bool EditFontParams(QWidget* owner, TExcelFont& font) {
    // On Cancel the record is left as it was.
    TfmEditFontParams dialog(owner, font);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.Result();
    return true;
}
