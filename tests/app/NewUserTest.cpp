// What a new user of the demo agency meets besides the layouts: Russian standard dialogs,
// the first section of an agent, lists whose rows show something to every login, controls of
// scrolled forms that keep their values under the wheel, and a backup that paints its
// progress and gives the list back as it was.
#include "DemoProgram.h"

#include "core/ui/Navigator.h"
#include "core/ui/ProgramLook.h"
#include "core/ui/ProgressForm.h"
#include "framework/list/ViewData.h"
#include "framework/list/ViewFormToolbar.h"
#include "framework/list/ViewModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

class NewUserTest : public DemoProgramTest {};

// Sends a wheel turn to the control as the pointer over it would.
void turnWheel(QWidget* control, int delta) {
    const QPointF at(control->width() / 2.0, control->height() / 2.0);
    QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &wheel);
}

} // namespace

// Every command picture of the table comes from the program's icon theme.
TEST(ProgramLook, CommandPicturesComeFromTheIconTheme) {
    EXPECT_EQ(QIcon::themeName(), CommandIconTheme);
    QList<int> pictures{0, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 17, 18, 20, 21, 26, 27, 28, 38, 39, 40, 41, 44, 45, 52, 53, 54, 55};
    for (int p = PicCommerce; p <= PicCompanies; ++p)
        pictures << p;
    for (int picture : pictures) {
        EXPECT_FALSE(CommandIconName(picture).isEmpty()) << picture;
        EXPECT_FALSE(CommandIcon(picture).pixmap(16, 16).isNull()) << picture << " " << CommandIconName(picture).toStdString();
    }
    EXPECT_TRUE(CommandIcon(-1).isNull());
}

TEST(ProgramLook, QtsOwnDialogsSpeakRussian) {
    QColorDialog dialog;
    QStringList texts;
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        texts << b->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена"))) << texts.join(", ").toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>())
        labels << l->text();
    EXPECT_FALSE(labels.contains(QStringLiteral("&Basic colors"))) << labels.join(", ").toStdString();
}

// The wheel over a combo box or spin edit of a scrolled form leaves its value alone until the
// control has the focus.
TEST(ProgramLook, ControlsOfScrolledFormsTakeTheWheelOnlyWithFocus) {
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* other = new QSpinBox(&window);
    outer->addWidget(other);
    auto* scroll = new QScrollArea(&window);
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    auto* combo = new QComboBox(form);
    combo->addItems({QStringLiteral("Любой"), QStringLiteral("Не первый"), QStringLiteral("Только последний")});
    auto* spin = new QSpinBox(form);
    layout->addWidget(combo);
    layout->addWidget(spin);
    scroll->setWidget(form);
    outer->addWidget(scroll);
    window.show();
    QApplication::setActiveWindow(&window);
    other->setFocus();
    ProcessEventsFor(10);
    ASSERT_TRUE(other->hasFocus());

    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus) << "the wheel must not give it the focus";
    turnWheel(combo, -120);
    turnWheel(spin, 120);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 0);

    combo->setFocus();
    ProcessEventsFor(10);
    ASSERT_TRUE(combo->hasFocus());
    turnWheel(combo, -120);
    EXPECT_EQ(combo->currentIndex(), 1);
    spin->setFocus();
    ProcessEventsFor(10);
    turnWheel(spin, 120);
    EXPECT_EQ(spin->value(), 1);
}

// With no start section stored, an agent starts in the first section he may see.
TEST_F(NewUserTest, AgentsFirstStartOpensTheFirstSection) {
    start("IVANOV", "agent1");
    TViewFormToolbar* list = currentList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(window->btContact->isChecked());
    EXPECT_EQ(window->laRecordCount->text(), QString::number(list->ViewData()->RowCount()));
    EXPECT_NE(window->tvDCNavigator->topLevelItemCount(), 0);
}

// Every list of every demo login, the multi-listing included, shows something in every row:
// the openness levels of the demo disclose fields of the records that are not the user's own.
TEST_F(NewUserTest, EveryRowOfEveryListShowsSomething) {
    const struct {
        const char* login;
        const char* password;
    } logins[] = {{"ADMIN", "admin"}, {"IVANOV", "agent1"}, {"PETROVA", "agent2"}};
    const struct {
        QPushButton* TfmDorvantaMain::*section;
        QRadioButton* TfmDorvantaMain::*selector; // none: as the section opens
    } views[] = {
        {&TfmDorvantaMain::btCommerce, nullptr},
        {&TfmDorvantaMain::btLiving, nullptr},
        {&TfmDorvantaMain::btCommerce, &TfmDorvantaMain::rbInside},
        {&TfmDorvantaMain::btLiving, &TfmDorvantaMain::rbInside},
        {&TfmDorvantaMain::btContact, nullptr},
        {&TfmDorvantaMain::btOwn, nullptr},
    };
    for (const auto& login : logins) {
        start(login.login, login.password);
        for (const auto& view : views) {
            (window.get()->*view.section)->click();
            ProcessEventsFor(10);
            if (view.selector) {
                (window.get()->*view.selector)->click();
                ProcessEventsFor(10);
            }
            for (QTreeWidgetItem* node : leaves()) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(login.login), node->text(0),
                                      view.selector ? (window.get()->*view.selector)->text() : QString())
                                 .toStdString());
                clickNode(node);
                TViewFormToolbar* list = currentList();
                ASSERT_NE(list, nullptr);
                TViewData& data = *list->ViewData();
                // The other agency lists no rent and no archive on multi-listing.
                if (!view.selector) {
                    EXPECT_GE(data.RowCount(), 1);
                }
                for (int r = 0; r < data.RowCount(); ++r) {
                    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(data.Row(r).Id));
                    bool shown = false;
                    for (int c = 0; c < data.Model()->columnCount() && !shown; ++c)
                        shown = !row.siblingAtColumn(c).data().toString().trimmed().isEmpty();
                    EXPECT_TRUE(shown) << "record " << data.Row(r).Id << " shows no cell";
                }
            }
        }
        window.reset();
    }
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
}

// A backup paints its progress window while it runs, and the list comes back as it was, with
// its quick filter.
TEST_F(NewUserTest, BackupPaintsItsProgressAndGivesTheListBack) {
    start("ADMIN", "admin");
    window->btLiving->click();
    ProcessEventsFor(20);
    TViewFormToolbar* before = currentList();
    ASSERT_NE(before, nullptr);
    const int dataClass = before->GetDataClass();
    const int subClass = before->GetSubClass();
    ASSERT_NE(before->FilterPanel(), nullptr);
    const bool panelShown = before->FilterPanel()->isVisible();

    // Paints of the progress window, counted as they reach it.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && qobject_cast<TProgressFormSimple*>(watched))
                ++paints;
            return false;
        }
    } counter;
    qApp->installEventFilter(&counter);
    window->acDBBackup->trigger();
    qApp->removeEventFilter(&counter);
    ProcessEventsFor(20);

    EXPECT_GT(counter.paints, 0);
    EXPECT_TRUE(takeBoxes().contains(QStringLiteral("Резервная копия базы данных создана успешно!")));
    TViewFormToolbar* after = currentList();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isVisible());
    EXPECT_EQ(after->GetDataClass(), dataClass);
    EXPECT_EQ(after->GetSubClass(), subClass);
    ASSERT_NE(after->FilterPanel(), nullptr);
    EXPECT_EQ(after->FilterPanel()->isVisible(), panelShown);
    EXPECT_GE(after->ViewData()->RowCount(), 1);
}

// The users window shows its yes/no columns as check marks, and Escape closes it as its close
// button does.
TEST_F(NewUserTest, UsersWindowShowsCheckMarksAndClosesOnEscape) {
    start("ADMIN", "admin");
    QStringList marks;
    bool closed = false;
    QTimer::singleShot(0, [&] {
        QWidget* users = QApplication::activeModalWidget();
        ASSERT_NE(users, nullptr);
        auto* grid = users->findChild<QTreeView*>();
        ASSERT_NE(grid, nullptr);
        QAbstractItemModel* model = grid->model();
        ASSERT_GE(model->rowCount(), 3);
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c : {1, 2}) {
                const QModelIndex cell = model->index(r, c);
                marks << cell.data(Qt::CheckStateRole).toString();
                EXPECT_TRUE(cell.data(Qt::DisplayRole).toString().trimmed().isEmpty());
            }
        // Every column shows its caption whole.
        for (int c = 0; c < model->columnCount(); ++c)
            EXPECT_GE(grid->header()->sectionSize(c), grid->header()->sectionSizeHint(c)) << c;
        QPointer<QWidget> watched = users;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(grid, &escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closed = !watched || !watched->isVisible();
        if (!closed)
            users->close();
    });
    window->acViewDBUser->trigger();
    EXPECT_TRUE(closed);
    // Every user of the demo may work here and is bound to a computer: all checked.
    EXPECT_EQ(marks, QStringList(marks.size(), QString::number(Qt::Checked)));
    EXPECT_GE(marks.size(), 6);
}
