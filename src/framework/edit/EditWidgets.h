#pragma once

#include <QAbstractSpinBox>
#include <QDate>
#include <QFrame>
#include <QLineEdit>
#include <QTime>

class QPlainTextEdit;

// A number edit with spin buttons that may also be empty. The value always follows the
// text: an empty text or one that is no number reads as 0. With AllowNull the empty text
// is the null state of the edit; a prompt shows in grey while the edit is empty.
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    enum class TValueType { Integer, Float };

    explicit TSpinEdit(QWidget* parent = nullptr);

    TValueType ValueType() const { return m_valueType; }
    void SetValueType(TValueType type) { m_valueType = type; }
    bool AllowNull() const { return m_allowNull; }
    void SetAllowNull(bool allow) { m_allowNull = allow; }
    // A non-negative edit refuses a minus sign as it is typed and steps no lower than 0.
    bool NonNegative() const { return m_nonNegative; }
    void SetNonNegative(bool nonNegative) { m_nonNegative = nonNegative; }
    // The digits a Float edit keeps after the decimal separator (-1: any): more are refused as
    // they are typed, and a value set is rounded to them (money keeps two).
    int Decimals() const { return m_decimals; }
    void SetDecimals(int decimals) { m_decimals = decimals; }
    // AllowNull and an empty text.
    bool IsNull() const;
    // True empties the text when AllowNull is set; false puts 0 into an empty text.
    void SetNull(bool null);

    double Value() const;
    // Whole numbers without decimals; a fractional one (Float only) in the general format.
    void SetValue(double value);
    QString Text() const;
    void SetText(const QString& text);

    double Increment = 1;
    // Both 0: no limits to the spin buttons.
    double MinValue = 0;
    double MaxValue = 0;

    QString Prompt() const;
    void SetPrompt(const QString& prompt);
    int MaxLength() const;
    void SetMaxLength(int length);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    // The text changed, by the user or by code.
    void changed();

protected:
    StepEnabled stepEnabled() const override;

private:
    TValueType m_valueType = TValueType::Float;
    bool m_allowNull = false;
    bool m_nonNegative = false;
    int m_decimals = -1;
    // Fifteen digits are what a double, and so the value, holds exactly.
    int m_maxLength = 15;
};

// A date edit whose text may hold no date: the positions of the short date format are
// typed in (unfilled ones blank), and a digit that makes no date (a day 32, a month 13,
// the 31st of February) is refused as it is typed; a calendar drops down from the button at
// its end (or Alt+Down).
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    // Invalid when the text is no complete date.
    QDate Date() const;
    // An invalid date empties the edit.
    void SetDate(const QDate& date);
    void ClearDate() { SetDate(QDate()); }

    // Wide enough for a whole date beside the drop-down button.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dropDown();

    QString m_format;
};

// A time edit (hours and minutes, with ShowSeconds also seconds) whose text may hold no time;
// unfilled positions are blank.
class TTimeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr, bool showSeconds = false);

    // Invalid when the text is no complete time.
    QTime Time() const;
    // An invalid time empties the edit.
    void SetTime(const QTime& time);
    void ClearTime() { SetTime(QTime()); }
    // No digit typed in.
    bool IsEmpty() const;

private:
    QString m_format;
};

// A panel of an edit window. Panels aligned to the top make the lines and groups of the
// long edit windows (their own tops and heights are set by whoever stacks them); the tab
// order property gives the order of the panels of one parent.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(int tabOrder READ TabOrder WRITE SetTabOrder)
public:
    enum class TAlign { None, Top };

    explicit TPanel(QWidget* parent = nullptr, TAlign align = TAlign::Top);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign align) { m_align = align; }
    int TabOrder() const { return m_tabOrder; }
    void SetTabOrder(int order) { m_tabOrder = order; }

private:
    TAlign m_align;
    int m_tabOrder = 0;
};

// A plain-text edit keeps at most that many characters (0: no limit); longer text, typed
// or pasted, is cut.
void SetPlainTextMaxLength(QPlainTextEdit* memo, int length);
int PlainTextMaxLength(const QPlainTextEdit* memo);
