#pragma once

#include "editing/estate/EditFormEstate.h"
#include "editing/estate/KindTable.h"

#include <QHash>

#include <vector>

class QLabel;
class QTreeWidgetItem;
struct TFrameField;

// The group boxes of the frames that the offer and the demand editors both have.
inline const QString kLocationBox = QStringLiteral("gbLocation");
inline const QString kFinancialBox = QStringLiteral("gbFinancial");
inline const QString kIntermediaryBox = QStringLiteral("gbIntermediary");
inline const QString kLawBox = QStringLiteral("gbLaw");
inline const QString kNotesBox = QStringLiteral("gbNotes");
inline const QString kOptionsBox = QStringLiteral("gbOptions");

// An estate kind editor whose form is data: the rows of its groups, frames and fields
// (KindTable.h), the rules of its UpdateControls and the fields whose change re-runs matching.
// From the rows it makes the widgets (CreateKindForm), the bindings (BindKindFields, through
// BindFrameFields as the frames bind theirs) and the navigator (FillNavigator); UpdateControls
// runs the rules in order. The kind gives:
// - Rows(): its rows, groups and frames in navigator order;
// - Rules(): its UpdateControls rules in order (the frames' own rules are a Run rule);
// - MatchRelevantFields (of TEditFormEstate), set in its constructor;
// - MakeFrame for its Frame rows, MakeCustom (and BindCustom) for its Custom rows, and
//   KindFormMade for what it wires after the widgets exist (handlers, frames' events).
class TEditFormKind : public TEditFormEstate {
    Q_OBJECT
public:
    // The control of a row (or a label, a frame's control: any widget of the window) by name.
    QWidget* Control(const QString& name) const;
    template <class T> T* Control(const QString& name) const { return qobject_cast<T*>(Control(name)); }
    // The caption label of a row's control; none for a box or a row without a caption.
    QLabel* CaptionLabel(const QString& name) const { return m_labels.value(name); }
    // The binding of a control (by name); none before binding or for an unbound row.
    TDVControl* Binding(const QString& name) const;
    bool ResortMode() const;

    // The rules, in order; nothing before the form is made.
    void UpdateControls() override;
    // The names in the rules (of their controls and of what their conditions read) that no
    // control or action of the made window has: a rule passes over such a name, so tests ask.
    QStringList UnknownRuleNames() const;

    // The select of a kind's record (table spelt as from, keyed by its key column) with its note
    // for the user (noteProcedure), its messages flag and the user's mark.
    static TRecordSource KindSource(const QString& from, const QString& noteProcedure, const QString& table,
                                    const QString& key = QStringLiteral("id"));

protected:
    using TEditFormEstate::TEditFormEstate;

    virtual const std::vector<TKindRow>& Rows() const = 0;
    virtual const std::vector<TControlRule>& Rules() const = 0;
    // A kind's rows or rules, built by Make on first use and kept.
    template <auto Make> static const auto& BuiltOnce() {
        static const auto table = Make();
        return table;
    }
    // The frame of a Frame row, made with AddFrame(row.Name, row.Caption); none leaves the group out.
    virtual TEditFrame* MakeFrame(const TKindRow& row) {
        Q_UNUSED(row);
        return nullptr;
    }
    // The widgets of a Custom row's line (parent: the group's content).
    virtual QList<QWidget*> MakeCustom(const TKindRow& row, QWidget* parent) {
        Q_UNUSED(row);
        Q_UNUSED(parent);
        return {};
    }
    // A Custom row with a field: adds its binding rows (a detail list) in order.
    virtual void BindCustom(const TKindRow& row, std::vector<TFrameField>& bindings) {
        Q_UNUSED(row);
        Q_UNUSED(bindings);
    }
    // The widgets exist (the frames too): handlers and the frames' events go here.
    virtual void KindFormMade() {}

    // The frame made for the Frame row of that group box name; none when not made.
    TEditFrame* FrameAt(const QString& boxName) const { return m_framesByBox.value(boxName); }

    void CreateKindForm() override;
    void BindKindFields() override;
    void FillNavigator() override;

private:
    QWidget* makeControl(const TKindRow& row, QWidget* parent);
    QString messageCaption(const TKindRow& row) const;
    void applyRule(const TControlRule& rule);

    QHash<QString, QWidget*> m_controls;
    QHash<QString, QLabel*> m_labels;
    QHash<QString, TEditFrame*> m_framesByBox;
    // The row of a caption label's control, by label name (a Caption rule updates its message).
    QHash<QString, const TKindRow*> m_rowOfLabel;
    bool m_made = false;
};
