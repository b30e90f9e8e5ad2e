#pragma once

#include "core/data/References.h"

#include <QComboBox>
#include <QPointer>
#include <QString>

#include <functional>

// A combo box whose drop-down list has a check box on every item; the closed box shows the
// captions of the ticked items. A click on an item ticks or unticks it and the list stays
// open; moving through the list with the keyboard ticks nothing; the space bar ticks the
// highlighted item while the list is open.
class TekCheckedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TekCheckedComboBox(QWidget* parent = nullptr);

    // False for -1.
    bool GetChecked(int position) const;
    // -1 is ignored; EListError for another position outside the items.
    void SetChecked(int position, bool state);
    void InsertItem(int position, const QString& caption, bool state);
    void UncheckAll();
    // The captions of the ticked items joined by ", ", or what OnCalcText made of them.
    const QString& CheckedText() const { return m_checkedText; }

    // Receives the computed text and may replace it.
    using TOnCalcText = std::function<void(TekCheckedComboBox* sender, QString& text)>;
    TOnCalcText OnCalcText;

    void showPopup() override;

signals:
    // An item was ticked or unticked by the user.
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void click(int row);
    void calcText();

    QString m_checkedText;
    bool m_pressInList = false;
};

// The items of a combo box as a fill target: the fill procedures add the lines here and
// the ids to the caller's id list.
class TComboBoxStrings : public TFillStrings {
public:
    explicit TComboBoxStrings(QComboBox* box) : m_box(box) {}

    void Clear() override;
    void AddItem(const QString& text, qint64 id, bool child) override;
    int Count() const override;
    QString Item(int index) const override;
    void Delete(int index) override;

private:
    QPointer<QComboBox> m_box;
};
