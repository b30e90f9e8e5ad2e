// The side panel of the match window: its buttons, the phone list with click-to-call through a
// fake PBX, and the call-result dialog answered as a user would.
#include "MatchRowsFixture.h"
#include "editing/phones/CloudPbx.h"
#include "framework/choice/DefaultStringEdit.h"
#include "matching/AutoMatchObjectEditor.h"
#include "matching/AutoMatchObjectKinds.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <deque>

namespace {

// Dials nothing: Call only appends each number it gets to Calls, so a test can read which numbers
// the editor passed on and in what form. GetState reports State, which starts as StateOk.
class FakePbx : public TCloudPBX {
public:
    quint8 GetState() const override { return State; }
    QString GetStateText() const override { return QStringLiteral("нет"); }
    void Call(const QString& phone) override { Calls << phone; }
    bool UsesUrl() const override { return false; }
    bool UsesToken() const override { return false; }
    QString ClassName() const override { return QStringLiteral("FakePbx"); }
    quint8 State = StateOk;
    QStringList Calls;
};

// Answers the modal dialogs that open, one step each, in order.
class ModalSteps {
public:
    using Step = std::function<void(QWidget*)>;
    // Every 5 ms the timer looks for the active modal widget and, if a step is waiting, runs the
    // front step on it. A modal dialog runs its own event loop, so the timer still fires while the
    // code under test is blocked on the dialog. m_running stops a tick that fires inside an event
    // loop opened by a step's own clicks from running the next step on the same dialog.
    ModalSteps() {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || m_steps.empty() || m_running)
                return;
            m_running = true;
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            step(w);
            m_running = false;
        });
        m_timer.start(5);
    }
    // Steps run in the order added, one per tick that finds a modal widget. Done is true only once
    // all have run, so a leftover step shows that fewer dialogs opened than were expected.
    void Add(Step step) { m_steps.push_back(std::move(step)); }
    bool Done() const { return m_steps.empty(); }

private:
    QTimer m_timer;
    std::deque<Step> m_steps;
    bool m_running = false;
};

// Statuses go into book 124 and results into book 125. Message boxes are answered Ok at once and
// their texts kept in warnings, so none blocks a test. Each test starts from one flat row with two
// contact phones.
class MatchEditorTest : public MatchRowsTest {
protected:
    void SetUp() override {
        MatchRowsTest::SetUp();
        add(0, 124, 1731, "Новый");
        add(0, 124, 1732, "Звонок");
        add(0, 124, 1772, "В работе");
        add(0, 125, 1741, "Интересно");
        add(0, 125, 1770, "Не подходит");
        add(0, 125, 1742, "Спам");
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            warnings << r.text;
            return QMessageBox::Ok;
        });
        TAutoMatchFlatValues v;
        v.MATCH_DATA_CLASS = 3;
        v.MATCH_OBJECT_ID = 301;
        v.OBJECT_AGENT_ID = kUser;
        v.OBJECT_AGENCY_ID = kOwnAgency;
        // Two numbers: seven digits with no code, and one with a leading 8. Only the second is
        // called, and it is dialled as 9111111111.
        v.CONTACT_PHONES = QStringLiteral("123-45-67, 8 (911) 111-11-11");
        v.CONTACT_TEXT = QStringLiteral("Иванова Анна");
        row = std::make_unique<TAutoMatchObjectFlat>(v);
    }
    void TearDown() override {
        // The answerer captures this, so it is cleared before the fixture goes away.
        SetMessageBoxAnswerer({});
        MatchRowsTest::TearDown();
    }

    // The editor only gets pointers to widgets the fixture owns. The tests keep the returned
    // editor in a local, so it is destroyed before those widgets. Every OnRowChanged call is
    // recorded in changed.
    std::unique_ptr<TAutoMatchObjectEditor> make(bool readOnly) {
        auto editor =
            std::make_unique<TAutoMatchObjectEditor>(&phones, &spam, &notApplicable, &inWork, &panel, &memo);
        editor->ReadOnly = readOnly;
        editor->Pbx = &pbx;
        editor->OnRowChanged = [this](TAutoMatchObject* r) { changed << r; };
        editor->SetRow(row.get());
        return editor;
    }

    // Field 0 is the status list and field 1 the result list, as the tests use them.
    static QComboBox* combo(QWidget* dialog, int field) {
        return qobject_cast<QComboBox*>(
            static_cast<TfmDefaultStringEdit*>(dialog)->Fields().GetItem(field)->Control());
    }

    QWidget panel;
    QListWidget phones;
    QPushButton spam, notApplicable, inWork;
    QPlainTextEdit memo;
    FakePbx pbx;
    std::unique_ptr<TAutoMatchObject> row;
    QList<TAutoMatchObject*> changed;
    QStringList warnings;
    ModalSteps steps;
};

// Only the number with a code is shown in blue and called. The seven-digit one keeps the list's
// window-text colour, and a double-click on it places no call.
TEST_F(MatchEditorTest, OnlyNationalNumbersAreBlueAndCalled) {
    auto editor = make(false);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("Иванова Анна"));
    ASSERT_EQ(phones.count(), 2);
    EXPECT_EQ(phones.item(0)->foreground().color(), phones.palette().color(QPalette::WindowText));
    EXPECT_EQ(phones.item(1)->foreground().color(), QColor(Qt::blue));

    emit phones.itemDoubleClicked(phones.item(0));
    EXPECT_TRUE(pbx.Calls.isEmpty()) << "a 7-digit number is not called";

    // The dialog presets "Звонок" for a new row and refuses "-" twice, then takes a result.
    QString preset;
    // Index 0 in both lists is "-", so the first OK is refused with one warning and the dialog
    // stays open. Choosing a result then lets the second OK close it.
    steps.Add([&](QWidget* dialog) {
        preset = combo(dialog, 0)->currentText();
        combo(dialog, 0)->setCurrentIndex(0);
        combo(dialog, 1)->setCurrentIndex(0);
        static_cast<TfmDefaultStringEdit*>(dialog)->btOK->click();
        ASSERT_TRUE(dialog->isVisible()) << "refused";
        combo(dialog, 1)->setCurrentIndex(combo(dialog, 1)->findText(QStringLiteral("Интересно")));
        static_cast<TfmDefaultStringEdit*>(dialog)->btOK->click();
    });
    // The handler waits on the call-result dialog, so by the time emit returns the step has
    // answered it.
    emit phones.itemDoubleClicked(phones.item(1));
    EXPECT_EQ(pbx.Calls, QStringList{QStringLiteral("9111111111")});
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(preset, QStringLiteral("Звонок"));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Необходимо заполнить поле 'Cтатус' или 'Результат'")});
    EXPECT_EQ(row->ResultId(), 1741);
    EXPECT_EQ(row->StatusId(), 1737) << "the row's own rule: an interesting result is a showing";
    EXPECT_EQ(changed, QList<TAutoMatchObject*>{row.get()});
}

// The status and spam buttons write to the row, and each one reports a change. A null row disables
// the buttons and empties the phone list. A read-only panel still dials but asks for no result.
TEST_F(MatchEditorTest, ButtonsSetTheRowAndAReadOnlyPanelWritesNothing) {
    {
        auto editor = make(false);
        inWork.click();
        EXPECT_EQ(row->StatusId(), 1772);
        spam.click();
        EXPECT_EQ(row->ResultId(), 1742);
        EXPECT_TRUE(row->Spam());
        EXPECT_EQ(changed.size(), 2);
        editor->SetRow(nullptr);
        EXPECT_FALSE(inWork.isEnabled());
        EXPECT_EQ(phones.count(), 0);
    }
    changed.clear();
    auto editor = make(true);
    EXPECT_FALSE(inWork.isEnabled());
    EXPECT_TRUE(phones.isEnabled());
    // A call is placed, but no dialog follows: a step left unanswered shows none opened.
    steps.Add([](QWidget* dialog) { static_cast<TfmDefaultStringEdit*>(dialog)->btCancel->click(); });
    // Index 1 is the number with a code, the one that gets dialled.
    editor->CallPhone(1);
    EXPECT_EQ(pbx.Calls.size(), 1);
    EXPECT_FALSE(steps.Done());
    EXPECT_TRUE(changed.isEmpty());
}

} // namespace
