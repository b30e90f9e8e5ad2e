#pragma once

// The bindings of an estate frame written as one table (control, column, fill, caption, clear
// when unavailable, flags, always shown, kinds) and bound by one routine, with the small helpers
// the frames build their lines with.

#include "core/base/DataClasses.h"
#include "framework/edit/DVControl.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QAbstractItemView;
class QLabel;
class QWidget;
class TEditData;
class TEditDataEstate;
class TEditFrameEstate;
class TPanel;

// A set of data classes, one bit per class.
using TKindSet = quint32;
namespace FrameKinds {
constexpr TKindSet Bit(int dataClass) {
    return TKindSet(1) << dataClass;
}
constexpr bool Has(TKindSet kinds, DataClass dataClass) {
    return (kinds & Bit(dataClass)) != 0;
}
constexpr TKindSet Commerce = Bit(1) | Bit(2);
constexpr TKindSet Flats = Bit(3) | Bit(4);
constexpr TKindSet Houses = Bit(5) | Bit(6);
constexpr TKindSet Garages = Bit(7) | Bit(8);
constexpr TKindSet Land = Bit(9) | Bit(10);
constexpr TKindSet All = Commerce | Flats | Houses | Garages | Land;
constexpr TKindSet Offers = Bit(1) | Bit(3) | Bit(5) | Bit(7) | Bit(9);
} // namespace FrameKinds

// One row of a frame's binding table.
struct TFrameField {
    QWidget* Control = nullptr;
    // Empty: bound without a column, so that the line can be hidden (a heading's marker); for a
    // detail list, the name it is found by.
    QString Field = {};
    TFillProc Fill = {};
    // The caption of messages (a trailing ":" is dropped).
    QString Caption = {};
    bool Clear = false;
    quint8 Flags = 0;
    bool Shown = false;
    TKindSet Kinds = FrameKinds::All;
    // A memo that grows with its text up to this many pixels at 96 dots per inch; 0 none.
    int MemoMaxHeight = 0;
    // A detail list made with the frame: handed to the edit data here.
    std::unique_ptr<TDVDetail>* Detail = nullptr;
};

// Binds the rows of the data class in order; the line of a control the class does not bind is
// hidden (it stays out of the group's lines). scale: the window's DPI factor for the memos.
void BindFrameFields(TEditData& data, DataClass dataClass, std::vector<TFrameField> rows, double scale);

// A line of several rows of widgets in a grid (row by row, left to right; a null widget leaves its
// cell empty): one line of the group however many rows it shows.
TPanel* AddGridLine(QWidget* parent, const QList<QList<QWidget*>>& rows);

// The line (the top-aligned panel) that holds the control; none outside a line.
TPanel* LineOf(QWidget* control);
// Hides the control's line for good (a line of no binding).
void HideLineOf(QWidget* control);

// A caption label of a line.
QLabel* NewCaption(const QString& text, QWidget* parent, const char* name = nullptr);
// Gives the labels (the first column of a frame's lines) one width, the widest one's.
void AlignCaptions(const QList<QLabel*>& labels);
// A heading line inside a frame: the caption in bold and the hidden marker label that is bound
// without a column. Returns the caption label (the navigator's sub-node); marker receives the marker.
QLabel* AddHeadingLine(QWidget* frame, const QString& caption, const QString& markerName, QLabel** marker);
// The label's caption without its trailing ":" (the caption of messages).
QString CaptionOf(const QLabel* label);
// A list as tall as that many of its rows (at least one), its line as tall as its content plus
// the extra pixels; the list keeps to the top of its line.
void FitTreeLine(QAbstractItemView* list, TPanel* line, int rows, int extra);
// The height a control was designed with (its layout may give it another); its height when none
// was set.
void SetDesignedHeight(QWidget* control, int height);
int DesignedHeight(const QWidget* control);
// The DPI factor of the window that holds the widget (1 outside a program window).
double ScaleOf(const QWidget* widget);

// The edit data of the estate editor that holds the frame.
TEditDataEstate& FrameEditData(const TEditFrameEstate* frame);

// The check box of that name in the frame's window (the editor's deal boxes "ckActive_Sale" and
// "ckActive_Rent") is ticked; a greyed or missing box is not.
bool EditorBoxTicked(const QWidget* frame, const QString& name);
// Enables the widgets in order, each following the one before it (the first one takes enabled).
void EnableChain(bool enabled, const QList<QWidget*>& widgets);
