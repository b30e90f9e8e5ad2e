#pragma once

// What the location frames of offers and demands share: the binding tables as data, the rows of
// labelled controls, the editable boxes that report their close-up, the wish of the map window
// and the entry-id rule of the cascading address boxes.

#include "core/base/DataClasses.h"
#include "framework/edit/DVControl.h"

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class TEditDataEstate;
class TPanel;
class TSpinEdit;

// A set of data classes, one bit each.
using TKinds = quint32;
constexpr TKinds KindBit(DataClass dc) { return TKinds(1) << dc; }
constexpr TKinds kAllKinds = 0x7FE; // 1 .. 10
constexpr bool HasKind(TKinds kinds, DataClass dc) { return (kinds & KindBit(dc)) != 0; }

// One row of a frame's binding table. Control is the bound widget (the left list of a two-list
// chooser); the caption is its row's label without the colon.
struct TLocationBinding {
    QWidget* Control = nullptr;
    QString Field;
    TFillProc Fill;
    bool Clear = false;
    quint8 Flags = 0;
    TKinds Shown = 0;
    TKinds Kinds = kAllKinds;
    // A two-list chooser, bound by the frame itself.
    bool DualList = false;
};

// An editable (type-ahead) box or a drop-down list that tells when its list closed.
class TLocationComboBox : public QComboBox {
    Q_OBJECT
public:
    TLocationComboBox(QWidget* parent, const QString& name, bool editable);

    void hidePopup() override;

signals:
    void closedUp();
};

// The row labels of a frame, by the control of the row.
class TLocationRows {
public:
    // A line of the frame: the label (when text is given) and the widgets; the label belongs to
    // the first widget.
    TPanel* Add(QWidget* frame, const QString& label, const QList<QWidget*>& widgets);
    QLabel* LabelOf(QWidget* control) const { return m_labels.value(control); }
    // A second label inside a line names the control after it.
    void SetLabel(QWidget* control, QLabel* label) { m_labels.insert(control, label); }
    // A control inside a row's widget (the list of a chooser) has that row's label and line.
    void Alias(QWidget* control, QWidget* rowWidget) {
        m_labels.insert(control, m_labels.value(rowWidget));
        m_lines.insert(control, m_lines.value(rowWidget));
    }
    TPanel* LineOf(QWidget* control) const { return m_lines.value(control); }
    // The label's text without the colon and trailing blanks.
    QString CaptionOf(QWidget* control) const;
    // The labels that open lines get one width, so that the controls after them line up.
    void AlignLabels();

private:
    QList<QLabel*> m_columnLabels;
    QHash<QWidget*, QLabel*> m_labels;
    QHash<QWidget*, TPanel*> m_lines;
};

// The captions come from the rows. Rows of the kind are bound in order through BindFrameFields
// (FrameBindings.h), the one binding routine of the frames and kind editors; the lines of the
// others are hidden. Two-list choosers are bound by the caller (bindDual) since they need
// their buttons and change rules.
void BindLocationTable(TEditDataEstate& data, DataClass dataClass, const QList<TLocationBinding>& table,
                       const TLocationRows& rows,
                       const std::function<void(const TLocationBinding&, const QString& caption)>& bindDual = {});

// The control's binding flags: both marks taken away, then the given ones added.
void SetBindingFlags(TEditDataEstate& data, QObject* control, quint8 flags);
void AddBindingFlags(TEditDataEstate& data, QObject* control, quint8 flags);

// The box of a travel time in minutes.
TSpinEdit* NewMinutesEdit(QWidget* parent, const char* name);
