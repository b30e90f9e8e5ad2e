/*
 * Provides the edit widgets used by the forms. There is a spin edit whose number lives only in its
 * text, date and time line edits built on input masks made from format strings, a frame panel, and
 * a length limit for plain-text edits. TSpinEdit stores no number: Value parses the text on every
 * call, SetValue formats into it, and validate screens each keystroke for length, sign and decimal
 * digits. TDateEdit and TTimeEdit pass their format through maskOf once at construction, and the
 * resulting two-digit m_format is what parsing, formatting and the date validator all rely on
 * afterwards. The plain-text limit lives in a dynamic property read by a single textChanged
 * handler per edit.
 */
#include "framework/edit/EditWidgets.h"

#include "core/base/FormatSettings.h"
#include "core/base/TextUtils.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QVariant>

#include <QValidator>

#include <algorithm>
#include <cmath>

// TSpinEdit ---------------------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    // Forwarding textChanged makes changed fire for every text change, so SetText, SetValue and
    // SetNull emit it as well as typing.
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::changed);
}

// Blank text counts as empty because it is trimmed; without AllowNull no text is null.
bool TSpinEdit::IsNull() const {
    return m_allowNull && Text().trimmed().isEmpty();
}

// SetNull(true) does nothing unless AllowNull is set; SetNull(false) leaves a non-blank text alone
// and writes 0 only into an empty or blank one.
void TSpinEdit::SetNull(bool null) {
    if (null) {
        if (m_allowNull)
            SetText(QString());
    } else if (Text().trimmed().isEmpty()) {
        SetValue(0);
    }
}

// Nothing is cached, so whatever SetText or the user put into the edit is what the value reads.
double TSpinEdit::Value() const {
    return TextToFloatAny(Text());
}

void TSpinEdit::SetValue(double value) {
    // Rounding to the kept digits: with 2 decimals, 3.14159 is scaled by 100 to 314.159, rounded
    // to 314 and divided back to 3.14; Integer edits skip this and are rounded by llround below.
    if (m_valueType == TValueType::Float && m_decimals >= 0) {
        const double scale = std::pow(10.0, m_decimals);
        value = std::round(value * scale) / scale;
    }
    // A whole number beyond 64 bits keeps its size in the general format, for the save to refuse.
    if ((m_valueType == TValueType::Integer || value == std::floor(value)) && std::abs(value) < 9e18)
        SetText(QString::number(qint64(std::llround(value))));
    else
        SetText(FloatToStrGeneral(value));
}

QString TSpinEdit::Text() const {
    return lineEdit()->text();
}

void TSpinEdit::SetText(const QString& text) {
    lineEdit()->setText(text);
}

QString TSpinEdit::Prompt() const {
    return lineEdit()->placeholderText();
}

void TSpinEdit::SetPrompt(const QString& prompt) {
    lineEdit()->setPlaceholderText(prompt);
}

int TSpinEdit::MaxLength() const {
    return m_maxLength;
}

void TSpinEdit::SetMaxLength(int length) {
    m_maxLength = length;
}

// Steps from the parsed text, so a blank edit steps from whatever TextToFloatAny gives for it.
void TSpinEdit::stepBy(int steps) {
    double value = Value() + steps * Increment;
    // Clamping only applies when the range is real: MinValue 0, MaxValue 10, value 9, Increment 1
    // and 3 steps give 12, clamped to 10.
    if (MinValue < MaxValue)
        value = qBound(MinValue, value, MaxValue);
    if (m_nonNegative && value < 0)
        value = 0;
    SetValue(value);
    // Selecting the result lets the next keystroke replace the stepped number.
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    // Without limits both buttons stay enabled whatever the value.
    if (MinValue >= MaxValue)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled enabled = StepNone;
    const double value = Value();
    // At MaxValue the up button is disabled, at MinValue the down button.
    if (value < MaxValue)
        enabled |= StepUpEnabled;
    if (value > MinValue)
        enabled |= StepDownEnabled;
    return enabled;
}

// Every input ends up Acceptable or Invalid; Intermediate is never returned, and the cursor
// position is ignored.
QValidator::State TSpinEdit::validate(QString& input, int&) const {
    // Longer input is refused whole: the edit's own length limit would cut a pasted number to
    // another number.
    if (input.size() > m_maxLength)
        return QValidator::Invalid;
    const QChar separator = SystemFormatSettings().decimalSeparator;
    // The counter stays -1 until a separator is seen. With 2 decimals, "1,234" passes "1,23" and
    // fails at the "4", whose count reaches 3.
    int decimals = -1; // digits seen after a separator
    for (const QChar c : input) {
        if (decimals >= 0 && c.isDigit() && m_decimals >= 0 && ++decimals > m_decimals)
            return QValidator::Invalid;
        // Only the set of characters is checked, not their position: signs, spaces and no-break
        // spaces are let through anywhere in the text.
        if (c == u'-' && m_nonNegative)
            return QValidator::Invalid;
        if (c.isDigit() || c == u' ' || c == QChar(0x00A0) || c == u'-' || c == u'+')
            continue;
        // A period, a comma and the system separator all start the decimal count, but only in a
        // Float edit; an Integer edit refuses all three.
        if (m_valueType == TValueType::Float && (c == u'.' || c == u',' || c == separator)) {
            decimals = 0;
            continue;
        }
        return QValidator::Invalid;
    }
    return QValidator::Acceptable;
}

// TDateEdit and TTimeEdit ------------------------------------------------------------------

namespace {

// The format with two digits for the day, the month and the hours, and its input mask with
// blanks for the unfilled positions: "dd.MM.yyyy" gives "99.99.9999; ".
void maskOf(const QString& format, QString& fixed, QString& mask) {
    fixed.clear();
    mask.clear();
    // The format is walked in runs of one character. Date and time letters of any run length
    // become two letters and "99"; a run of one or two y gives "yy", a longer one "yyyy". Any
    // other character is copied and escaped in the mask so that it stays a literal. For example,
    // "d.M.yy" gives "dd.MM.yy" and "99\.99\.99; ".
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c)
            ++run;
        if (c == u'd' || c == u'M' || c == u'h' || c == u'H' || c == u'm' || c == u's') {
            fixed += QString(2, c);
            mask += QStringLiteral("99");
        } else if (c == u'y') {
            fixed += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            mask += run <= 2 ? QStringLiteral("99") : QStringLiteral("9999");
        } else {
            fixed += QString(run, c);
            for (qsizetype k = 0; k < run; ++k)
                mask += QStringLiteral("\\") + c;
        }
        i += run;
    }
    // ";" followed by a space sets the space as the mask's blank character for positions not yet
    // typed.
    mask += QStringLiteral("; ");
}

} // namespace

namespace {

// What the input mask lets through, checked as a date: a whole text must be a date, a
// partial one must still be able to become one (its day and month in range).
class DateValidator : public QValidator {
public:
    // The format is the fixed one from maskOf, so each of its positions matches one position of
    // the masked text and validate can index both alike.
    DateValidator(const QString& format, QObject* parent) : QValidator(parent), m_format(format) {}

    State validate(QString& input, int&) const override {
        bool anyDigit = false, allDigits = true;
        // Only day, month and year positions count; separators are skipped.
        for (qsizetype i = 0; i < input.size() && i < m_format.size(); ++i) {
            if (!QStringLiteral("dMy").contains(m_format[i]))
                continue;
            if (input[i].isDigit())
                anyDigit = true;
            else
                allDigits = false;
        }
        // A text with no digit is accepted, so a blank edit is a valid empty date.
        if (!anyDigit)
            return Acceptable;
        // Once every date position is filled the text must parse as a real date: "31.02.2023" in
        // "dd.MM.yyyy" is refused.
        if (allDigits && input.size() >= m_format.size())
            return QDate::fromString(input.left(m_format.size()), m_format).isValid() ? Acceptable : Invalid;
        // A partial text is refused only for a complete day or month out of range, such as month
        // 13 with the year still blank.
        if (partOutOfRange(input, u'd', 31) || partOutOfRange(input, u'M', 12))
            return Invalid;
        return Intermediate;
    }

private:
    // A complete day or month part of 0 or above its largest value.
    bool partOutOfRange(const QString& input, QChar letter, int largest) const {
        // A part counts only when both of its digits are typed: "3 " as a day is not checked yet.
        const qsizetype at = m_format.indexOf(QString(2, letter));
        if (at < 0 || at + 2 > input.size() || !input[at].isDigit() || !input[at + 1].isDigit())
            return false;
        const int value = input.mid(at, 2).toInt();
        return value < 1 || value > largest;
    }

    QString m_format;
};

} // namespace

TDateEdit::TDateEdit(QWidget* parent) : QLineEdit(parent) {
    QString mask;
    // The system short date format is normalised into m_format here, and the mask is made from it.
    maskOf(SystemFormatSettings().shortDateFormat, m_format, mask);
    setInputMask(mask);
    // The validator is parented to the edit, so it is deleted with it.
    setValidator(new DateValidator(m_format, this));
    // The trailing arrow action and Alt+Down both end in dropDown.
    QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    connect(drop, &QAction::triggered, this, &TDateEdit::dropDown);
}

// A text with blank positions or an impossible date gives an invalid QDate.
QDate TDateEdit::Date() const {
    return QDate::fromString(text(), m_format);
}

QSize TDateEdit::minimumSizeHint() const {
    QSize size = QLineEdit::minimumSizeHint();
    QStyleOptionFrame option;
    initStyleOption(&option);
    // The text, the frame and margins, and the button of the trailing action.
    const int text = fontMetrics().horizontalAdvance(QDate(2000, 12, 28).toString(m_format) + u' ');
    // The style turns the content size into a full line-edit size, frame and margins included, and
    // only its width is used.
    const QSize needed = style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                   QSize(text + 28, fontMetrics().height()), this);
    size.setWidth(std::max(size.width(), needed.width()));
    return size;
}

QSize TDateEdit::sizeHint() const {
    QSize size = QLineEdit::sizeHint();
    // Keeping the preferred width at least the minimum stops a layout from offering less room than
    // minimumSizeHint asks for.
    size.setWidth(std::max(size.width(), minimumSizeHint().width()));
    return size;
}

void TDateEdit::SetDate(const QDate& date) {
    setText(date.isValid() ? date.toString(m_format) : QString());
}

void TDateEdit::keyPressEvent(QKeyEvent* event) {
    // Alt+Down is taken here and not passed on to QLineEdit.
    if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        dropDown();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateEdit::dropDown() {
    // The arrow action still triggers in a read-only or disabled edit, so the check lives here.
    if (isReadOnly() || !isEnabled())
        return;
    // A new popup is made on each drop-down; WA_DeleteOnClose frees it when it closes, and it is
    // parented to the edit.
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    // The calendar opens on the current date only when the text parses.
    if (Date().isValid())
        calendar->setSelectedDate(Date());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& date) {
        SetDate(date);
        calendar->close();
    });
    // The popup is placed under the edit's bottom-left corner in screen coordinates.
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

TTimeEdit::TTimeEdit(QWidget* parent, bool showSeconds) : QLineEdit(parent) {
    QString mask;
    // The time formats are fixed, so the mask is "99:99; " or "99:99:99; ". With no validator the
    // mask only asks for digits: hours 25 can be typed, and Time then returns an invalid QTime.
    maskOf(showSeconds ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"), m_format, mask);
    setInputMask(mask);
}

QTime TTimeEdit::Time() const {
    return QTime::fromString(text(), m_format);
}

void TTimeEdit::SetTime(const QTime& time) {
    setText(time.isValid() ? time.toString(m_format) : QString());
}

bool TTimeEdit::IsEmpty() const {
    // Any digit means not empty; a half-typed time is neither empty nor a valid time.
    for (const QChar c : text())
        if (c.isDigit())
            return false;
    return true;
}

// TPanel ---------------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent, TAlign align) : QFrame(parent), m_align(align) {}

// Plain-text length ------------------------------------------------------------------------

namespace {
// The name of the dynamic property that holds the limit on the QPlainTextEdit itself.
const char* const kMaxLength = "dvMaxLength";
}

void SetPlainTextMaxLength(QPlainTextEdit* memo, int length) {
    if (!memo)
        return;
    // A valid property shows the handler is already connected, so a second call only changes the
    // limit and adds no second handler.
    const bool connected = memo->property(kMaxLength).isValid();
    memo->setProperty(kMaxLength, length);
    if (connected)
        return;
    // The edit is also the context object, so the connection ends when the edit is destroyed.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        // The limit is read from the property on each change, so later calls take effect at once;
        // 0 or less means no limit.
        const int max = PlainTextMaxLength(memo);
        QTextDocument* doc = memo->document();
        // With limit 5 and "abcdefg", characterCount is 8, so the length is 7; the cursor is set
        // at 5 and "fg" is removed. The removal fires textChanged again, which then finds 5 and
        // returns.
        const int length = doc->characterCount() - 1; // without the closing paragraph mark
        if (max <= 0 || length <= max)
            return;
        QTextCursor cursor(doc);
        cursor.setPosition(max);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });
}

int PlainTextMaxLength(const QPlainTextEdit* memo) {
    // A null edit and an edit with no limit set both give 0, since an unset property converts to
    // 0.
    return memo ? memo->property(kMaxLength).toInt() : 0;
}
