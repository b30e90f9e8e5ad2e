#pragma once

// The font of a template's caption row or block caption ("Параметры шрифта"), and the controls
// it shares with the cell display dialog: the size, the bold, italic and underline toggles and
// the two colour swatches.

#include "core/fieldtexts/ExcelColumn.h"
#include "core/ui/DVForm.h"

#include <QColor>
#include <QFrame>

#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class TSpinEdit;

// The colour dialog: the colour it opens with in, the chosen one out; false when cancelled.
// Tests answer it; an empty chooser restores the dialog.
using TExcelColorChooser = std::function<bool(QWidget* owner, QColor& color)>;
void SetExcelColorChooser(TExcelColorChooser chooser);
bool ChooseExcelColor(QWidget* owner, QColor& color);

// A rectangle painted in a stored colour (-1: the colour of "none"); a click asks for another.
class TColorSwatch : public QFrame {
    Q_OBJECT
public:
    // noneColor: what -1 shows (the window colour, or the window text colour).
    TColorSwatch(QPalette::ColorRole noneColor, QWidget* parent);
    int StoredColor() const { return m_color; }
    void SetStoredColor(int color);
    // The colour as painted.
    QColor Shown() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPalette::ColorRole m_noneColor;
    int m_color = -1;
};

// The font controls of both dialogs, laid into a grid of the dialog.
class TExcelFontControls : public QObject {
    Q_OBJECT
public:
    TExcelFontControls(QWidget* dialog, QGridLayout* grid, int firstRow, const TExcelFont& font);

    // 1 bold + 2 italic + 4 underline, from the toggles.
    int Style() const;
    // The size text as a whole number within 1..100; 1 when it is no number.
    int Size() const;

    QLabel* laSize;
    TSpinEdit* edSize;
    QToolButton* btBold;
    QToolButton* btItalic;
    QToolButton* btUnderline;
    QLabel* laBgColor;
    TColorSwatch* imBgColor;
    QLabel* laFgColor;
    TColorSwatch* imFgColor;
    // Which swatches took a chosen colour in this showing.
    bool BgChosen = false;
    bool FgChosen = false;

signals:
    // A toggle, the size or a colour changed.
    void changed();

private:
    void choose(TColorSwatch* swatch, bool& chosen);
};

// Enter presses "OK" and Escape cancels from any control of the dialog; the key goes no further.
class TExcelDialogKeys : public QObject {
public:
    TExcelDialogKeys(QDialog* dialog, QPushButton* ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_dialog;
    QPushButton* m_ok;
};

class TfmEditFontParams : public TParentedForm {
    Q_OBJECT
public:
    TfmEditFontParams(QWidget* owner, const TExcelFont& font);
    // The record as OK leaves it: a colour only where one was chosen.
    TExcelFont Result() const;

    TExcelFontControls* Font;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    TExcelFont m_font;
};

// True on OK; the record then holds the dialog's values.
bool EditFontParams(QWidget* owner, TExcelFont& font);
