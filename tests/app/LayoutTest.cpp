// Every window and dialog of the program, opened as a new user meets it on a 1600 by 1000
// screen: no visible label, check box, radio button or button is narrower or lower than its
// own size hint (its text would be cut), lies partly outside a parent, or overlaps a visible
// sibling; no toolbar hides buttons behind its extension arrow. Windows of later subsystems
// join the table of kWindows.
#include "DemoProgram.h"

#include "TestCard.h"

#include "cards/CardDocumentWord.h"
#include "cards/CardPhoto.h"
#include "cards/CardTree.h"
#include "cards/PhotoGallery.h"
#include "cards/maps/MapWindow.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"
#include "firebird/DataSet.h"
#include "firebird/RowWriter.h"
#include "support/DemoIds.h"
#include "support/XlsxReadBack.h"
#include "core/ui/LoginDialog.h"
#include "firebird/Query.h"
#include "framework/list/ViewData.h"
#include "framework/objects/ViewFormObject.h"
#include "framework/list/ViewModel.h"
#include "core/ui/MessageDialog.h"
#include "core/ui/Navigator.h"
#include "core/ui/ProgressForm.h"
#include "editing/commerce/EditCommerceDemand.h"
#include "editing/commerce/EditCommerce.h"
#include "editing/contacts/ChoiceCompanyDuplicate.h"
#include "editing/contacts/ChoiceContactDuplicate.h"
#include "editing/contacts/ChoiceRecord.h"
#include "editing/contacts/NewContact.h"
#include "editing/contacts/EditCompany.h"
#include "editing/contacts/EditContact.h"
#include "editing/contacts/TerroristCheck.h"
#include "editing/estate/EditFlat.h"
#include "editing/details/ComplexObjects.h"
#include "editing/details/ObjectTogether.h"
#include "editing/estate/EditGarage.h"
#include "editing/estate/EditHouse.h"
#include "editing/estate/EditLand.h"
#include "editing/estate/EditFormEstate.h"
#include "editing/phones/SearchPhone.h"
#include "firebird/Query.h"
#include "firebird/ScriptRunner.h"
#include "firebird/Transaction.h"
#include "exchange/import/ImportWizard.h"
#include "exchange/template/EditExcelBlock.h"
#include "exchange/template/ViewExcelTemplates.h"
#include "sync/publish/PublishWindows.h"
#include "exchange/schemes/BuildingSchemeForms.h"
#include "framework/list/ViewFormToolbar.h"
#include "framework/objects/ObjectServices.h"
#include "matching/AutoMatchObjectController.h"
#include "matching/AutoMatchObjectGrid.h"
#include "matching/AutoMatchSource.h"
#include "matching/ViewAutoMatchObjects.h"
#include "settings/DefaultEditFields.h"
#include "settings/PublicLevelEditor.h"
#include "support/DemoIds.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QJsonArray>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <QRegularExpression>
#include <QSet>
#include <QDialog>
#include <QHash>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace {

QString describe(const QWidget* w) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text.left(40));
}

// The parts that a compound control draws for itself (the edit of a spin box, the buttons of
// a tab bar or a scroll bar) are its own business; a label put on a button (a group header's
// "Скрыть") is not.
bool insideCompound(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QLineEdit*>(p) || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QScrollBar*>(p) ||
            (qobject_cast<const QAbstractButton*>(p) && !qobject_cast<const QLabel*>(w)))
            return true;
    return false;
}

bool showsText(const QWidget* w) {
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->text().isEmpty() && (!label->pixmap().isNull() ? false : true);
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return !button->text().isEmpty();
    return false;
}

// What is wrong with the window as it is shown: one line per fault, naming the widget. With
// sideways, what an edit window's scroll area shows only when scrolled sideways counts as cut:
// the window is to show its lines whole.
QStringList layoutFaults(QWidget* window, bool sideways = false) {
    QStringList faults;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->isWindow() || !w->isVisible() || w->window() != window || insideCompound(w, window))
            continue;
        if (auto* bar = qobject_cast<QToolBar*>(w)) {
            // A button that does not fit goes into the extension menu: it is hidden.
            QStringList hidden;
            for (QAction* a : bar->actions()) {
                QWidget* button = bar->widgetForAction(a);
                if (a->isVisible() && button && !button->isVisible())
                    hidden << a->text();
            }
            if (!hidden.isEmpty())
                faults << QStringLiteral("toolbar %1 hides %2 behind its arrow (%3 of %4 wide)")
                              .arg(bar->objectName(), hidden.join(QStringLiteral(", ")))
                              .arg(bar->width())
                              .arg(bar->sizeHint().width());
            continue;
        }
        if (w->objectName().startsWith(u"qt_"))
            continue;
        if (!showsText(w))
            continue;
        const QSize hint = w->sizeHint();
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap()) {
            if (w->height() < label->heightForWidth(w->width()))
                faults << QStringLiteral("%1 cut: %2x%3, needs height %4")
                              .arg(describe(w))
                              .arg(w->width())
                              .arg(w->height())
                              .arg(label->heightForWidth(w->width()));
        } else if (w->width() < hint.width() || w->height() < hint.height()) {
            faults << QStringLiteral("%1 cut: %2x%3 of %4x%5")
                          .arg(describe(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(hint.width())
                          .arg(hint.height());
        }
        // A part outside one of its parents is not drawn: the widget is cut, unless nothing of
        // it shows (a row below a panel's basic height) or a scroll area shows it in part.
        QWidget* parent = w->parentWidget();
        const QRect whole(w->mapTo(window, QPoint()), w->size());
        QRect shown = whole;
        const QWidget* cutBy = nullptr;
        bool beyondSides = false;
        for (const QWidget* p = parent; p && p != window; p = p->parentWidget()) {
            if (p->objectName() == u"qt_scrollarea_viewport") {
                // A scroll area that cannot scroll sideways never shows what lies beyond its sides.
                auto* scroll = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
                if (scroll && (sideways || !scroll->horizontalScrollBar()->isVisible())) {
                    const QRect area(p->mapTo(window, QPoint()), p->size());
                    const QRect band(area.left(), whole.top(), area.width(), whole.height());
                    beyondSides = !band.contains(whole);
                }
                break;
            }
            const QRect area(p->mapTo(window, QPoint()), p->size());
            if (!area.contains(shown) && !cutBy)
                cutBy = p;
            shown &= area;
        }
        if (!shown.isEmpty() && shown != whole)
            faults << QStringLiteral("%1 is cut by %2").arg(describe(w), describe(cutBy));
        if (beyondSides)
            faults << QStringLiteral("%1 lies beyond the sides of its scroll area").arg(describe(w));
        if (parent) {
            for (QObject* o : parent->children()) {
                auto* sibling = qobject_cast<QWidget*>(o);
                if (!sibling || sibling == w || sibling->isWindow() || !sibling->isVisible() ||
                    sibling->objectName().startsWith(u"qt_"))
                    continue;
                // Each pair once: the second of two text widgets reports it.
                if (showsText(sibling) && parent->children().indexOf(o) > parent->children().indexOf(w))
                    continue;
                if (w->geometry().intersects(sibling->geometry()))
                    faults << QStringLiteral("%1 overlaps %2").arg(describe(w), describe(sibling));
            }
        }
    }
    return faults;
}

// The texts of a list that the user cannot read whole: a column caption or a cell of the first
// rows narrower than its text (the list shows it cut with "…").
QStringList cellFaults(QWidget* window) {
    QStringList faults;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->window() != window || !view->model() || insideCompound(view, window))
            continue;
        const QAbstractItemModel* model = view->model();
        const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        QHeaderView* header = nullptr;
        if (auto* tree = qobject_cast<QTreeView*>(view))
            header = tree->header();
        else if (auto* table = qobject_cast<QTableView*>(view))
            header = table->horizontalHeader();
        const QString viewName = QStringLiteral("%1 %2").arg(QLatin1String(view->metaObject()->className()),
                                                              view->objectName());
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header && header->isSectionHidden(column))
                continue;
            if (header && header->isVisible()) {
                const QString caption = model->headerData(column, Qt::Horizontal).toString();
                const int needs = header->fontMetrics().horizontalAdvance(caption) +
                                  2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                // A section beyond the list's right side shows in part unless the list scrolls.
                const int shown = view->horizontalScrollBar()->isVisible()
                                      ? header->sectionSize(column)
                                      : std::min(header->sectionSize(column),
                                                 header->width() - header->sectionViewportPosition(column));
                if (!caption.isEmpty() && shown < needs)
                    faults << QStringLiteral("%1: column \"%2\" cut: %3 of %4")
                                  .arg(viewName, caption)
                                  .arg(shown)
                                  .arg(needs);
            }
            // A list that wraps its texts shows them on more lines.
            const auto* tree = qobject_cast<const QTreeView*>(view);
            const auto* table = qobject_cast<const QTableView*>(view);
            const bool wraps = (tree && tree->wordWrap()) || (table && table->wordWrap());
            for (int row = 0; !wraps && row < std::min(model->rowCount(), 50); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                const QRect rect = view->visualRect(index);
                if (text.isEmpty() || rect.isEmpty() || text.contains(u'\n'))
                    continue;
                int room = rect.width() - margin;
                if (!index.data(Qt::DecorationRole).isNull())
                    room -= view->iconSize().isValid() ? view->iconSize().width() + 4 : 20;
                if (index.flags() & Qt::ItemIsUserCheckable)
                    room -= view->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 4;
                QFont font = view->font();
                if (const QVariant f = index.data(Qt::FontRole); f.isValid())
                    font = f.value<QFont>();
                const int needs = QFontMetrics(font).horizontalAdvance(text);
                if (needs > room)
                    faults << QStringLiteral("%1: \"%2\" cut: %3 of %4").arg(viewName, text.left(40)).arg(room).arg(needs);
            }
        }
    }
    return faults;
}

// A tick box in a list row is drawn as tall as a check box without a caption: a shorter row
// cuts it.
QStringList tickBoxFaults(QWidget* window) {
    QStringList faults;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->window() != window || !view->model() || insideCompound(view, window))
            continue;
        QCheckBox box;
        box.setStyle(view->style());
        box.setFont(view->font());
        const int needs = box.sizeHint().height();
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < std::min(model->rowCount(), 50); ++row)
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                const QRect rect = view->visualRect(index);
                if (index.data(Qt::CheckStateRole).isValid() && !rect.isEmpty() && rect.height() < needs) {
                    faults << QStringLiteral("%1 %2: the tick box of row %3 cut: %4 of %5")
                                  .arg(QLatin1String(view->metaObject()->className()), view->objectName())
                                  .arg(row)
                                  .arg(rect.height())
                                  .arg(needs);
                    row = model->rowCount();
                    break;
                }
            }
    }
    return faults;
}

// Two lines of one group with the same caption ("За весь объект:" of the price and of the rent)
// read as one field twice unless a heading (a bold caption) shows between them.
QStringList repeatedCaptionFaults(QWidget* window) {
    QStringList faults;
    QHash<QWidget*, QList<QLabel*>> byContent;
    // A caption opens its line: the leftmost shown widget of the line.
    auto opensLine = [](QLabel* label) {
        for (QWidget* other : label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != label && other->isVisible() && other->x() < label->x())
                return false;
        return true;
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && label->window() == window && label->parentWidget() &&
            label->parentWidget()->parentWidget() && !label->text().isEmpty() && opensLine(label))
            byContent[label->parentWidget()->parentWidget()] << label;
    for (auto it = byContent.cbegin(); it != byContent.cend(); ++it) {
        QWidget* content = it.key();
        auto top = [content](QLabel* l) { return l->mapTo(content, QPoint()).y(); };
        for (QLabel* a : it.value())
            for (QLabel* b : it.value()) {
                // "(в расширенном диапазоне):" goes on the line above it.
                if (a == b || a->text() != b->text() || !a->text().endsWith(u':') || a->text().startsWith(u'(') ||
                    top(a) >= top(b))
                    continue;
                bool heading = false;
                for (QLabel* h : it.value())
                    heading |= h->font().bold() && top(h) > top(a) && top(h) < top(b);
                if (!heading)
                    faults << QStringLiteral("%1 and %2 repeat \"%3\" with no heading between")
                                  .arg(a->objectName(), b->objectName(), a->text());
            }
    }
    return faults;
}

// A title the window is too narrow for is cut in its title bar (the bar's picture and buttons
// take about 100 pixels).
QStringList titleFaults(QWidget* window) {
    const QString title = window->windowTitle();
    const int needs = QFontMetrics(QApplication::font()).horizontalAdvance(title) + 100;
    if (title.isEmpty() || window->width() >= needs)
        return {};
    return {QStringLiteral("title \"%1\" cut: %2 of %3").arg(title).arg(window->width()).arg(needs)};
}

void expectLaidOut(QWidget* window, const QString& name, bool cells = false) {
    ProcessEventsFor(10);
    saveScreenshot(window, name);
    QStringList faults = layoutFaults(window, cells) + titleFaults(window) + tickBoxFaults(window);
    if (cells)
        faults += cellFaults(window) + repeatedCaptionFaults(window);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << " (" << window->width() << "x" << window->height()
                                  << "):\n  " << faults.join("\n  ").toStdString();
}

// Runs open, which shows a modal dialog and waits for it; the dialog is handed to look at
// and then closed. False when no dialog came up.
bool withModal(const std::function<void()>& open, const std::function<void(QWidget*)>& look) {
    QWidget* before = QApplication::activeModalWidget();
    bool seen = false;
    QTimer timer;
    int tries = 0;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (++tries > 200) {
            timer.stop();
            return;
        }
        if (!modal || modal == before || seen)
            return;
        seen = true;
        timer.stop();
        look(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    timer.start();
    open();
    return seen;
}

class LayoutTest : public DemoProgramTest {
public:
    using DemoProgramTest::window;
    using DemoProgramTest::DemoToday;
    using DemoProgramTest::currentList;
    using DemoProgramTest::leaves;
    using DemoProgramTest::clickNode;
    using DemoProgramTest::folder;
    using DemoProgramTest::writeFile;
    using DemoProgramTest::takeBoxes;
    using DemoProgramTest::errorLog;
    using DemoProgramTest::tdb;
    QString nodeName(QTreeWidgetItem* node) {
        QString name = node->text(0);
        for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
            name = p->text(0) + QStringLiteral(" > ") + name;
        return name;
    }
    QAction* listAction(const QString& objectName) {
        TViewFormToolbar* list = currentList();
        return list ? list->findChild<QAction*>(objectName) : nullptr;
    }
};

struct Section {
    const char* name;
    QPushButton* TfmDorvantaMain::*button;
};
const Section kSections[] = {
    {"Коммерческая", &TfmDorvantaMain::btCommerce},
    {"Жилая", &TfmDorvantaMain::btLiving},
    {"Клиенты", &TfmDorvantaMain::btContact},
    {"Объявления", &TfmDorvantaMain::btOwn},
};

// The main window with every list of every section (quick filters included), and the filter
// dialog of each kind of list and the column dialog.
void mainWindowWithEveryList(LayoutTest& t) {
    TfmDorvantaMain* window = t.window.get();
    for (const Section& section : kSections) {
        (window->*section.button)->click();
        ProcessEventsFor(20);
        QSet<int> filterDialogsSeen;
        for (QTreeWidgetItem* node : t.leaves()) {
            const QString name = QStringLiteral("main ") + t.nodeName(node);
            SCOPED_TRACE(name.toStdString());
            t.clickNode(node);
            TViewFormToolbar* list = t.currentList();
            ASSERT_NE(list, nullptr);
            expectLaidOut(window, name);
            // One filter dialog per kind of list.
            if (filterDialogsSeen.contains(list->GetDataClass()))
                continue;
            filterDialogsSeen << list->GetDataClass();
            if (QAction* filter = t.listAction(QStringLiteral("FilterButton"))) {
                EXPECT_TRUE(withModal([&] { filter->trigger(); },
                                      [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("filter ") + name); }));
            }
        }
    }
    TViewFormToolbar* list = t.currentList();
    ASSERT_NE(list, nullptr);
    QAction* configure = nullptr;
    for (QMenu* menu : list->findChildren<QMenu*>())
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Настроить..."))
                configure = a;
    ASSERT_NE(configure, nullptr);
    EXPECT_TRUE(withModal([&] { configure->trigger(); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("columns")); }));
}

// The settings dialog with each of its pages.
void settingsDialog(LayoutTest& t) {
    EXPECT_TRUE(withModal([&] { t.window->acConfig->trigger(); }, [&](QWidget* dialog) {
        auto* pages = dialog->findChild<QTreeWidget*>(QStringLiteral("tvConfigNavigator"));
        ASSERT_NE(pages, nullptr);
        const QSize first = dialog->size();
        for (QTreeWidgetItemIterator it(pages); *it; ++it) {
            if ((*it)->isHidden())
                continue;
            pages->setCurrentItem(*it);
            expectLaidOut(dialog, QStringLiteral("settings %1 %2").arg(CurrentUser().Login, (*it)->text(0)));
            // The dialog keeps its size from page to page.
            EXPECT_EQ(dialog->size(), first) << (*it)->text(0).toStdString();
        }
    }));
}

void usersWindow(LayoutTest& t) {
    EXPECT_TRUE(withModal([&] { t.window->acViewDBUser->trigger(); },
                          [&](QWidget* users) { expectLaidOut(users, QStringLiteral("users")); }));
}

// The openness-level editor of a flat level and the default edit fields of flats, as the
// settings dialog opens them.
void settingsEditors(LayoutTest& t) {
    TDM& dm = *t.window->DataModule();
    qint64 id = 1010000013; // the demo's "Коллегам агентства" of flats
    EXPECT_TRUE(withModal([&] { ShowPublicLevelEditor(t.window.get(), dm, id, QStringLiteral("Коллегам агентства"), 3, true, false); },
                          [&](QWidget* editor) { expectLaidOut(editor, QStringLiteral("openness level")); }));
    QString fields = QStringLiteral("304|305");
    EXPECT_TRUE(withModal([&] { ShowDefaultFieldsEditor(t.window.get(), dm, 3, fields); },
                          [&](QWidget* editor) { expectLaidOut(editor, QStringLiteral("default fields")); }));
}

void loginDialog(LayoutTest& t) {
    TfmLogin login(*t.window->DataModule());
    login.show();
    expectLaidOut(&login, QStringLiteral("login"));
}

void messageDialog(LayoutTest& t) {
    TfmMessage message(t.window.get(),
                       QStringLiteral("Измененные данные не опубликованы и не доступны вашим коллегам и "
                                      "клиентам.\r\nОбновить данные?"),
                       QStringLiteral("Обновить данные?"), {QStringLiteral("Да"), QStringLiteral("Нет")}, {1, 2},
                       MsgIcon::Question, true);
    message.show();
    expectLaidOut(&message, QStringLiteral("message"));
}

// The messages of IVANOV's flat "Кв-1" with their add panel, as the list's "Сообщения" opens
// them, and the chooser of the user who takes over the rights of a record, as the flat list
// asks for it.
void messagesWindow(LayoutTest& t) {
    ASSERT_TRUE(MainServices().ShowObjectComments);
    EXPECT_TRUE(withModal([&] { MainServices().ShowObjectComments(t.window.get(), 3, 1020000108); },
                          [&](QWidget* messages) { expectLaidOut(messages, QStringLiteral("messages")); }));
}

void rightsRecipientChooser(LayoutTest& t) {
    ASSERT_TRUE(ObjectListServices().ChooseRightsRecipient);
    EXPECT_TRUE(withModal([&] { ObjectListServices().ChooseRightsRecipient(t.window.get(), 3); },
                          [&](QWidget* chooser) { expectLaidOut(chooser, QStringLiteral("rights recipient")); }));
}

// The checks of a new client or company, as its editor runs them: the duplicates of a demo client
// and company, and the warning about an entry of the list.
void checksOfNewRecords(LayoutTest& t) {
    TDM& dm = *t.window->DataModule();
    {
        fb::Query q(dm.DBUpdateTransaction,
                    QStringLiteral("INSERT INTO TERRORIST (ID, NAME, BIRTH_DATE, PASSPORT, PERSON_TYPE, DELETED) "
                                   "VALUES (1, 'ОРЛОВ АНДРЕЙ ВИКТОРОВИЧ', '06.02.1963', 'паспорт РФ 45 06 123456, "
                                   "выдан ОВД района Приреченск 01.02.2008', 2, 0)"));
        q.execute();
    }
    dm.DBUpdateTransaction.commit();
    QWidget* owner = t.window.get();
    EXPECT_TRUE(withModal(
        [&] { EXPECT_TRUE(CheckTerroristList(owner, dm.DBUpdateTransaction, tsPersonName, {"Орлов", "Андрей"})); },
        [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("terrorist-list warning")); }));
    EXPECT_TRUE(withModal([&] { ChooseContactDuplicate(owner, cdByName, {"Орлов", "Андрей", ""}, 0); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("duplicate client")); }));
    EXPECT_TRUE(withModal([&] { ChooseCompanyDuplicate(owner, {}, QStringLiteral("Ромашка"), {}, 0); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("duplicate company")); }));
}

// The open editor of the class, none when there is none.
template <typename T> T* openedEditor() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = dynamic_cast<T*>(w))
            return e;
    return nullptr;
}

// The contact editor of IVANOV's «Орлов А.В.», opened from the clients' list, and an empty company
// editor from the companies' "Создать".
void contactEditors(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    auto* contacts = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, DC_CONTACT, 0, true));
    ASSERT_NE(contacts, nullptr);
    TViewData& data = *contacts->ViewData();
    data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(1020000102)));
    contacts->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    auto* contact = openedEditor<TfmEditContact>();
    ASSERT_NE(contact, nullptr);
    expectLaidOut(contact, QStringLiteral("contact editor"), true);
    contact->resize(1600, 1000);
    expectLaidOut(contact, QStringLiteral("contact editor 1600x1000"), true);
    contact->close();

    auto* companies = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, DC_COMPANY, 0, true));
    ASSERT_NE(companies, nullptr);
    companies->findChild<QAction*>(QStringLiteral("NewItem"))->trigger();
    auto* company = openedEditor<TfmEditCompany>();
    ASSERT_NE(company, nullptr);
    expectLaidOut(company, QStringLiteral("company editor"), true);
    company->resize(1600, 1000);
    expectLaidOut(company, QStringLiteral("company editor 1600x1000"), true);
    company->close();
    ProcessEventsFor(10);
}

void commitSql(LayoutTest& t, const QString& statement);

// An estate editor as a user meets it: at the size it opens with and at 1600 by 1000, its groups
// as they open and with every group open; the texts of its lists too.
void expectEstateEditorLaidOut(TEditFormEstate* editor, const QString& name) {
    // The groups restack and the data area refits once the events of a change are handled.
    auto settle = [] { ProcessEventsFor(100); };
    settle();
    expectLaidOut(editor, name, true);
    editor->ExpandAllGroups(false);
    settle();
    expectLaidOut(editor, name + QStringLiteral(" expanded"), true);
    editor->resize(1600, 1000);
    settle();
    expectLaidOut(editor, name + QStringLiteral(" 1600x1000 expanded"), true);
    editor->ExpandAllGroups(true);
    settle();
    expectLaidOut(editor, name + QStringLiteral(" 1600x1000"), true);
}

// The commerce demand editor with every group open, reached with "Открыть" on IVANOV's "КЗ-1" in
// the commerce demand list.
void commerceDemandEditor(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    auto* demands = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, DC_COMMERCE_DEMAND, 0, true));
    ASSERT_NE(demands, nullptr);
    TViewData& data = *demands->ViewData();
    data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(1020000107)));
    demands->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    auto* demand = openedEditor<TfmEditCommerceDemand>();
    ASSERT_NE(demand, nullptr);
    expectEstateEditorLaidOut(demand, QStringLiteral("commerce demand editor"));
    demand->CloseWithoutAskingLater();
    ProcessEventsFor(10);
}

// The demand editors of IVANOV's first demand of each kind, opened from their lists with
// "Открыть", every group expanded.
void demandEditors(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    struct Demand {
        DataClass dataClass;
        qint64 id;
        const char* name;
    };
    for (const Demand& d : {Demand{DC_FLAT_DEMAND, dvtest::demo::kFlatDemand1, "flat demand editor"},
                            Demand{DC_HOUSE_DEMAND, dvtest::demo::kHouseDemand1, "house demand editor"},
                            Demand{DC_GARAGE_DEMAND, dvtest::demo::kGarageDemand1, "garage demand editor"},
                            Demand{DC_LAND_DEMAND, dvtest::demo::kLandDemand1, "land demand editor"}}) {
        SCOPED_TRACE(d.name);
        auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, d.dataClass, 0, true));
        ASSERT_NE(list, nullptr);
        TViewData& data = *list->ViewData();
        data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(d.id)));
        list->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
        auto* editor = openedEditor<TEditFormEstate>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetDataClass(), d.dataClass);
        expectEstateEditorLaidOut(editor, QString::fromLatin1(d.name));
        editor->close();
        ProcessEventsFor(10);
    }
}

// The flat editor as "Открыть" on IVANOV's "Кв-1" in the flat list opens it, at its own size and on
// the whole screen, every group expanded.
void flatEditor(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    auto* flats = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, DC_FLAT, 1, true));
    ASSERT_NE(flats, nullptr);
    TViewData& data = *flats->ViewData();
    data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(1020000108))); // "Кв-1"
    flats->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    auto* flat = openedEditor<TfmEditFlat>();
    ASSERT_NE(flat, nullptr);
    expectEstateEditorLaidOut(flat, QStringLiteral("flat editor"));
    flat->close();
    ProcessEventsFor(10);
    // A new flat from "Создать": its groups collapsed to what must show.
    flats->findChild<QAction*>(QStringLiteral("NewItem"))->trigger();
    auto* fresh = openedEditor<TfmEditFlat>();
    ASSERT_NE(fresh, nullptr);
    expectEstateEditorLaidOut(fresh, QStringLiteral("new flat editor"));
    fresh->CloseWithoutAskingLater();
    ProcessEventsFor(10);
}

// IVANOV's house "Д-1", garage "Г-1" and plot "У-1", each opened by "Открыть" in its list.
template <typename T> void openOfferFromList(LayoutTest& t, DataClass dc, qint64 id, const QString& name) {
    auto* list = dynamic_cast<TViewFormObject*>(TFormManager::instance()->ShowView(t.window->pnMain, dc, 0, true));
    ASSERT_NE(list, nullptr) << name.toStdString();
    TViewData& data = *list->ViewData();
    data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(id)));
    list->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    T* editor = openedEditor<T>();
    ASSERT_NE(editor, nullptr) << name.toStdString();
    expectEstateEditorLaidOut(editor, name);
    editor->close();
    ProcessEventsFor(10);
}

// The commercial offer editor of IVANOV's "К-1", opened with "Открыть" from the commerce list: its
// groups collapsed as it opens, then every group expanded, at the first-start size and at
// 1600x1000.
void commerceEditor(LayoutTest& t) {
    // Let as well as sold: the collapsed financial group shows the price's and the rent's lines,
    // each "За весь объект:".
    commitSql(t, QStringLiteral("UPDATE COMMERCE SET ACTIVE_RENT=1, RENT_FULL=150000 WHERE ID=%1")
                     .arg(dvtest::demo::kCommerce));
    TFormManager* manager = TFormManager::instance();
    auto* list = dynamic_cast<TViewFormObject*>(manager->ShowView(t.window->pnMain, DC_COMMERCE, 0, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    data.Grid()->setCurrentIndex(data.Model()->IndexOf(data.FindRecordNode(dvtest::demo::kCommerce)));
    list->findChild<QAction*>(QStringLiteral("OpenItem"))->trigger();
    auto* editor = openedEditor<TfmEditCommerce>();
    ASSERT_NE(editor, nullptr);
    expectEstateEditorLaidOut(editor, QStringLiteral("commerce editor"));
    // The whole data area with its groups collapsed, beyond what the window shows, in parts.
    if (const QString folder = qEnvironmentVariable("DV_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QWidget* area = editor->DataScroll->widget();
        for (int y = 0, part = 1; y < area->height(); y += 1000, ++part)
            area->grab(QRect(0, y, area->width(), 1000))
                .save(folder + QStringLiteral("/commerce editor data area %1.png").arg(part));
    }
    editor->close();
    ProcessEventsFor(10);
}

void houseGarageLandEditors(LayoutTest& t) {
    openOfferFromList<TfmEditHouse>(t, DC_HOUSE, 1020000110, QStringLiteral("house editor"));
    openOfferFromList<TfmEditGarage>(t, DC_GARAGE, 1020000112, QStringLiteral("garage editor"));
    openOfferFromList<TfmEditLand>(t, DC_LAND, 1020000114, QStringLiteral("land editor"));
}

// The new-client dialog with two phones, and the client and company choosers, called as the
// estate window and the contact editor call them.
void newClientAndChoosers(LayoutTest& t) {
    QWidget* owner = t.window.get();
    EXPECT_TRUE(withModal(
        [&] {
            qint64 status = 1189;
            QString text;
            ShowNewContact(owner, 1, status, QStringLiteral("+7 (913) 777-00-01, 20-30-405"), text);
        },
        [&](QWidget* dialog) {
            ProcessEventsFor(30);
            expectLaidOut(dialog, QStringLiteral("new client"));
        }));
    QString name;
    EXPECT_TRUE(withModal([&] { ChooseContact(owner, QStringLiteral("Выбор клиента"), name); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("client chooser")); }));
    EXPECT_TRUE(withModal([&] { ChooseCompany(owner, QStringLiteral("Выбрать организацию"), name); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("company chooser")); }));
}

// The choosers of the detail lists: a flat sold together, an offer to attach to a complex, the
// complex of an offer. Until the flat and commerce editors are built, their routines are called as
// those editors call them.

void detailChoosers(LayoutTest& t) {
    TDM& dm = *t.window->DataModule();
    {
        fb::Query q(dm.DBUpdateTransaction,
                    QStringLiteral("UPDATE COMMERCE SET PURPOSE_IDS = '2000|1008' WHERE CODE IN ('К-1', 'К-5')"));
        q.execute();
    }
    dm.DBUpdateTransaction.commit();
    QWidget* owner = t.window.get();
    QString text;
    EXPECT_TRUE(withModal([&] { EXPECT_EQ(ChooseFlatByCode(owner, 0, text), 0); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("flat by code")); }));
    fb::Transaction tr(dm.Database);
    EXPECT_TRUE(withModal([&] { EXPECT_EQ(AttachToComplex(owner, tr, 0, text), 0); },
                          [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("offer by code")); }));
    EXPECT_TRUE(withModal([&] { EXPECT_EQ(ChooseCommerceComplex(owner), 0); }, [&](QWidget* dialog) {
        auto* chooser = qobject_cast<TfmChoiceCommerceComplex*>(dialog);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->DataGrid->model()->rowCount(), 2);
        expectLaidOut(dialog, QStringLiteral("complexes"));
    }));
}

qint64 kv2Id(LayoutTest& t) {
    fb::Query q(t.window->DataModule()->DBTransaction, QStringLiteral("SELECT ID FROM FLAT WHERE CODE = 'Кв-2'"));
    q.open();
    return q.next() ? q.field(0).asInt64() : 0;
}

// PETROVA's "Кв-2" opened with "Карточка" from the flat list as IVANOV sees it, in the test card
// with the lines given (in place of the flat card); nullptr when it did not open.
TCardForm* openFlatCard(LayoutTest& t, std::function<void(TTestCardForm&)> lines) {
    TTestCardForm::Sql = QStringLiteral(
        "SELECT ID, CODE AS NAME, CODE, REG_DT, ROOM_COUNT, SQUARE_HOUSE, OBJECT_FLOOR, BUILDING_FLOOR, RENT_FULL, "
        "AGENT_NAME, AGENT_PHONE, AGENT_MAIL, NOTE_OBJECT FROM FLAT WHERE ID = :ID");
    TTestCardForm::Lines = std::move(lines);
    RegisterTestCard(DC_FLAT);
    TFormManager* manager = TFormManager::instance();
    auto* list = manager ? dynamic_cast<TViewFormToolbar*>(manager->ShowView(t.window->pnMain, DC_FLAT, 1, true))
                         : nullptr;
    if (!list) {
        ADD_FAILURE() << "no flat list";
        return nullptr;
    }
    TViewData& data = *list->ViewData();
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(kv2Id(t)));
    EXPECT_TRUE(row.isValid());
    data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->findChild<QAction*>(QStringLiteral("CardAction"))->trigger();
    ProcessEventsFor(20);
    for (TDVForm* f : manager->Forms())
        if (auto* c = qobject_cast<TCardForm*>(f))
            return c;
    ADD_FAILURE() << "no card";
    return nullptr;
}

void closeFlatCard(TCardForm* card) {
    if (card)
        card->close();
    UnregisterTestCard(DC_FLAT);
    TTestCardForm::Lines = nullptr;
}

// A card opened with "Карточка" from the flat list: PETROVA's "Кв-2" as IVANOV sees it, in the
// test card showing the flat's own columns with every style of line.
void cardFromFlatList(LayoutTest& t) {
    TCardForm* card = openFlatCard(t, [](TTestCardForm& card) {
        TCardData& c = *card.CardData();
        c.AddGroup(QStringLiteral("Объект"));
        c.AddField(QStringLiteral("CODE"), QStringLiteral("Код"));
        c.AddField(QStringLiteral("REG_DT"), QStringLiteral("Дата регистрации"));
        c.AddField(QStringLiteral("ROOM_COUNT"), QStringLiteral("Количество комнат"));
        c.AddField(QStringLiteral("SQUARE_HOUSE"), QStringLiteral("Общая площадь"), {}, QStringLiteral("кв.м"));
        c.AddField(QStringLiteral("OBJECT_FLOOR"), QStringLiteral("Этаж"));
        c.AddField(QStringLiteral("BUILDING_FLOOR"), QStringLiteral("Этажность"));
        c.AddGroup(QStringLiteral("Цена"));
        c.SetItemStyle(c.AddField(QStringLiteral("RENT_FULL"), QStringLiteral("Аренда")), 0, 12, 1);
        c.AddGroup(QStringLiteral("Агент"));
        c.AddField(QStringLiteral("AGENT_NAME"), QStringLiteral("Агент"));
        c.AddField(QStringLiteral("AGENT_PHONE"), QStringLiteral("Телефон"));
        c.AddField(QStringLiteral("AGENT_MAIL"), QStringLiteral("Почта"), {}, {}, {}, true);
        c.AddGroup(QStringLiteral("Примечание"));
        c.SetItemStyle(c.AddField(QStringLiteral("NOTE_OBJECT"), QStringLiteral("Примечание:")), 1, 0, 0);
    });
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Тест Кв-2"));
    EXPECT_GT(card->CardData()->Model()->rowCount(), 2);
    expectLaidOut(card, QStringLiteral("card"));
    closeFlatCard(card);
}

// The card of a client and of a company, opened with "Карточка" from their lists: Орлов А.В. of
// IVANOV with his company ООО «Ромашка».
void contactAndCompanyCards(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    const std::pair<DataClass, qint64> records[] = {{DC_CONTACT, 1020000102}, {DC_COMPANY, 1020000101}};
    for (const auto& [dataClass, id] : records) {
        auto* list = dynamic_cast<TViewFormToolbar*>(manager->ShowView(nullptr, dataClass, 0, true));
        ASSERT_NE(list, nullptr) << int(dataClass);
        // Shown without an owner, a list still goes into the lists' panel.
        EXPECT_EQ(list->parentWidget(), t.window->pnMain) << int(dataClass);
        TViewData& data = *list->ViewData();
        const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(id));
        ASSERT_TRUE(row.isValid()) << int(dataClass);
        data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        list->findChild<QAction*>(QStringLiteral("CardAction"))->trigger();
        ProcessEventsFor(20);
        auto* card = qobject_cast<TCardForm*>(manager->FindForm(TFormManager::CardKind, dataClass, id));
        ASSERT_NE(card, nullptr) << int(dataClass);
        EXPECT_GT(card->CardData()->Model()->rowCount(), 3);
        expectLaidOut(card, dataClass == DC_CONTACT ? QStringLiteral("contact-card") : QStringLiteral("company-card"));
        card->close();
    }
}

// The offer card of each kind, opened with "Карточка" from its list: IVANOV's own first record
// of each kind; the flat "Кв-1" with two photos and a plan in the strip beside the tree.
void offerCards(LayoutTest& t) {
    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    // Map pictures are asked of a port where nothing listens.
    ProgramSettings().MapStaticUrl = QStringLiteral("http://127.0.0.1:9");
    ProgramSettings().MapGeocoderUrl = QStringLiteral("http://127.0.0.1:9");
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    {
        fb::Transaction tr(t.tdb.db());
        for (int n = 1; n <= 3; ++n)
            fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                          {{"ID", 1020000910 + n}, {"DATA_CLASS", DC_FLAT}, {"OBJECT_ID", 1020000108}, {"NPP", n},
                           {"PHOTO_TYPE", n < 3 ? 1 : 2}, {"PHOTO_CARD", PictureToJpeg(picture.scaled(205, 154))}});
        tr.commit();
    }
    const struct {
        DataClass dataClass;
        qint64 id;
        const char* name;
    } records[] = {{DC_COMMERCE, 1020000106, "commerce-card"}, {DC_FLAT, 1020000108, "flat-card"},
                   {DC_HOUSE, 1020000110, "house-card"},       {DC_GARAGE, 1020000112, "garage-card"},
                   {DC_LAND, 1020000114, "land-card"}};
    for (const auto& r : records) {
        auto* list = dynamic_cast<TViewFormToolbar*>(manager->ShowView(t.window->pnMain, r.dataClass, 1, true));
        ASSERT_NE(list, nullptr) << r.name;
        TViewData& data = *list->ViewData();
        const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(r.id));
        ASSERT_TRUE(row.isValid()) << r.name;
        data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                                QItemSelectionModel::Rows);
        list->findChild<QAction*>(QStringLiteral("CardAction"))->trigger();
        ProcessEventsFor(20);
        auto* card = qobject_cast<TCardForm*>(manager->FindForm(TFormManager::CardKind, r.dataClass, r.id));
        ASSERT_NE(card, nullptr) << r.name;
        EXPECT_GT(card->CardData()->Model()->rowCount(), 5) << r.name;
        expectLaidOut(card, QString::fromLatin1(r.name));
        card->close();
        ProcessEventsFor(20);
    }
}

// A record's card opened with "Карточка" from the list of its class, shown on the main window's
// panel as the navigator shows it; nullptr when it did not open.
TCardForm* cardFromList(LayoutTest& t, DataClass dataClass, qint64 id) {
    TFormManager* manager = TFormManager::instance();
    auto* list = manager ? dynamic_cast<TViewFormToolbar*>(manager->ShowView(t.window->pnMain, dataClass, 1, true))
                         : nullptr;
    if (!list) {
        ADD_FAILURE() << "no list of " << int(dataClass);
        return nullptr;
    }
    TViewData& data = *list->ViewData();
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(id));
    if (!row.isValid()) {
        ADD_FAILURE() << "no row " << id;
        return nullptr;
    }
    data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    list->findChild<QAction*>(QStringLiteral("CardAction"))->trigger();
    ProcessEventsFor(20);
    return qobject_cast<TCardForm*>(manager->FindForm(TFormManager::CardKind, dataClass, id));
}

// The demand card of each kind, opened with "Карточка" from its list: IVANOV's own first demand
// of each kind, the commercial and flat ones with a wanted area.
void demandCards(LayoutTest& t) {
    ProgramSettings().MapStaticUrl = QStringLiteral("http://127.0.0.1:9");
    ProgramSettings().MapGeocoderUrl = QStringLiteral("http://127.0.0.1:9");
    const struct {
        DataClass dataClass;
        qint64 id;
        const char* name;
    } records[] = {{DC_COMMERCE_DEMAND, 1020000107, "commerce-demand-card"},
                   {DC_FLAT_DEMAND, 1020000109, "flat-demand-card"},
                   {DC_HOUSE_DEMAND, 1020000111, "house-demand-card"},
                   {DC_GARAGE_DEMAND, 1020000113, "garage-demand-card"},
                   {DC_LAND_DEMAND, 1020000115, "land-demand-card"}};
    for (const auto& r : records) {
        TCardForm* card = cardFromList(t, r.dataClass, r.id);
        ASSERT_NE(card, nullptr) << r.name;
        EXPECT_GT(card->CardData()->Model()->rowCount(), 4) << r.name;
        expectLaidOut(card, QString::fromLatin1(r.name));
        card->close();
        ProcessEventsFor(20);
    }
}

// The card of a private advert opened with "Карточка" from the flat adverts of the navigator's
// advert section: the first advert to sell, with its strip and the bottom panel of marks, and the
// first advert to buy, without the strip.
void advertCards(LayoutTest& t) {
    ProgramSettings().MapStaticUrl = QStringLiteral("http://127.0.0.1:9");
    ProgramSettings().MapGeocoderUrl = QStringLiteral("http://127.0.0.1:9");
    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    t.window->btOwn->click();
    ProcessEventsFor(20);
    for (const auto& [subKind, name] : {std::pair<int, const char*>{11, "advert-card"},
                                        std::pair<int, const char*>{12, "advert-card-to-buy"}}) {
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItem* leaf : t.leaves())
            if (leaf->data(0, TDataClassNavigator::DataClassRole).toInt() == DC_OWN_FLAT &&
                leaf->data(0, TDataClassNavigator::SubKindRole).toInt() == subKind)
                node = leaf;
        ASSERT_NE(node, nullptr) << name;
        t.clickNode(node);
        TViewFormToolbar* list = t.currentList();
        ASSERT_NE(list, nullptr) << name;
        ASSERT_GT(list->DataGrid()->model()->rowCount(), 0) << name;
        list->DataGrid()->setCurrentIndex(list->DataGrid()->model()->index(0, 0));
        const qint64 id = list->ViewData()->GetSelectedIds()->GetCommaText().toLongLong();
        list->findChild<QAction*>(QStringLiteral("CardAction"))->trigger();
        ProcessEventsFor(20);
        auto* card = qobject_cast<TCardForm*>(manager->FindForm(TFormManager::CardKind, DC_OWN_FLAT, id));
        ASSERT_NE(card, nullptr) << name;
        EXPECT_NE(card->findChild<QWidget*>(QStringLiteral("pnBottom")), nullptr);
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("gdFirstImages"))->isVisibleTo(card), subKind == 11);
        EXPECT_GT(card->CardData()->Model()->rowCount(), 4) << name;
        expectLaidOut(card, QString::fromLatin1(name));
        card->close();
        ProcessEventsFor(20);
    }
}

// The photos of "Кв-2" (1200 by 800 pixels) and its card with the photo line.
TCardForm* openFlatCardWithPhotos(LayoutTest& t) {
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    QImage thumb = picture.scaled(67, 45);
    fb::Transaction tr(t.tdb.db());
    for (int n = 1; n <= 3; ++n)
        fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                      {{"ID", 1020000900 + n}, {"DATA_CLASS", DC_FLAT}, {"OBJECT_ID", kv2Id(t)}, {"NPP", n},
                       {"PHOTO_TYPE", 1}, {"PHOTO_THUMB", PictureToJpeg(thumb)}, {"PHOTO_VIEW", PictureToJpeg(picture)}});
    tr.commit();
    return openFlatCard(t, [](TTestCardForm& card) {
        TCardData& c = *card.CardData();
        c.AddGroup(QStringLiteral("Объект"));
        c.AddField(QStringLiteral("CODE"), QStringLiteral("Код"));
        c.AddObject(QString(), QStringLiteral("IMG_PHOTO"),
                    std::make_unique<TCardPhotoObject>(&card, 1, card.GetObjectId(), DC_FLAT,
                                                       &card.DataSet()->transaction()),
                    QStringLiteral("Фотографии"));
        // A text with the first photo beside it, as contacts show theirs.
        c.AddObject(QStringLiteral("NOTE_OBJECT"), QStringLiteral("IMG_PHOTO"),
                    std::make_unique<TCardPhotoWithTextObject>(&card, true, 1, 1, card.GetObjectId(), DC_FLAT,
                                                               &card.DataSet()->transaction()),
                    QString());
    });
}

// The photo viewer, opened by a double click on the second thumbnail of the card's photo line.
void photoGalleryFromCard(LayoutTest& t) {
    TCardForm* card = openFlatCardWithPhotos(t);
    ASSERT_NE(card, nullptr);
    auto* tree = card->findChild<QTreeView*>(QStringLiteral("DataGrid"));
    ASSERT_NE(tree, nullptr);
    QModelIndex photos;
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(); ++row)
        for (int child = 0; child < model->rowCount(model->index(row, 0)); ++child) {
            const QModelIndex index = model->index(child, 1, model->index(row, 0));
            if (model->index(child, 0, model->index(row, 0)).data().toString() == QStringLiteral("Фотографии"))
                photos = index;
        }
    ASSERT_TRUE(photos.isValid());
    saveScreenshot(card, QStringLiteral("card with photos"));
    const QPoint second = tree->visualRect(photos).topLeft() + QPoint(1 + 69 + 10, 10);
    QCursor::setPos(tree->viewport()->mapToGlobal(second));
    // A person's double click: a click, then the second press.
    EXPECT_TRUE(withModal([&] {
                              QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, second);
                              QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, second);
                          },
                          [&](QWidget* dialog) {
                              auto* gallery = qobject_cast<TfmShowPhotoGallery*>(dialog);
                              ASSERT_NE(gallery, nullptr);
                              EXPECT_EQ(gallery->windowTitle(), QStringLiteral("Изображение 2 из 3"));
                              EXPECT_FALSE(gallery->Image->pixmap().isNull());
                              expectLaidOut(gallery, QStringLiteral("photo gallery"));
                          }));
    closeFlatCard(card);
}

// The import wizard from the main window's command, on each page a user passes with a small
// flats file of the demo agency.
void importWizard(LayoutTest& t) {
    t.writeFile("import.csv", "Квартиры\r\nВнешний идентификатор;Тип предложения;Число комнат;Цена;Клиент;Метро\r\n"
                              "A-1;Продажа;2;5000000;Иванов 8-913-000-00-01;Нет\r\n"
                              "A-2;Продажа, Обмен;1;;Петров 2-34-56;\r\n");
    EXPECT_TRUE(withModal([&] { t.window->acImport->trigger(); }, [&](QWidget* dialog) {
        auto* wizard = dynamic_cast<TfmImport*>(dialog);
        ASSERT_NE(wizard, nullptr);
        expectLaidOut(wizard, QStringLiteral("import kind"));
        wizard->Next();
        expectLaidOut(wizard, QStringLiteral("import options"));
        wizard->rbAdd->setChecked(true);
        wizard->edFileName->setText(t.folder + "import.csv");
        // As a large file's reading shows it for a while.
        wizard->laReadProgress->setText(QStringLiteral("Прочитано 128 МБ из 503 МБ."));
        wizard->gaReadProgress->setRange(0, 503);
        wizard->gaReadProgress->setValue(128);
        wizard->laReadProgress->show();
        wizard->gaReadProgress->show();
        expectLaidOut(wizard, QStringLiteral("import options reading"));
        wizard->laReadProgress->hide();
        wizard->gaReadProgress->hide();
        wizard->Next();
        ASSERT_EQ(wizard->pgPages->currentWidget(), wizard->wpColumns);
        expectLaidOut(wizard, QStringLiteral("import columns"));
        wizard->Next();
        expectLaidOut(wizard, QStringLiteral("import objects"));
        wizard->Next();
        ASSERT_EQ(wizard->pgPages->currentWidget(), wizard->wpFinish);
        expectLaidOut(wizard, QStringLiteral("import report"));
    }));
}

// The building scheme of a new building of IVANOV's agency, as the flat card opens it through the
// window manager: the parameters dialog of the new scheme, the window with its flats, and the
// parameters dialog of the scheme with sections of their own.
void buildingScheme(LayoutTest& t) {
    QString flats;
    const struct {
        int number, floor, sale, status;
    } offers[] = {{1, 1, 0, 0}, {2, 1, 1, 1713}, {3, 1, 1, 1714}, {5, 2, 1, 0}};
    for (const auto& o : offers)
        flats += QStringLiteral("INSERT INTO FLAT (ID, AGENCY_ID, AGENT_ID, REGION_ID, SUBREGION_ID, CITY_ID, "
                                "LOCATION_ID, LOCATION_NAME, STREET_ID, STREET_NAME, BUILDING_NUM, CORPUS, "
                                "FLAT_NUM, FLAT_NUM_DOC, OBJECT_FLOOR, BUILDING_FLOOR, ROOM_COUNT, SQUARE_HOUSE, "
                                "SQUARE_LIVING, SQUARE_KITCHEN, PRICE_FULL, PRICE_CURRENCY_ID, STATUS_ID, "
                                "ACTIVE_SALE, WINDOW_TO_SOUTH, WINDOW_TO_EAST) VALUES (10200006%1, 1, 102, 54, 0, "
                                "5401, 0, 'Приреченск', 540131, 'Ленина', 10, '', '%1', '%2', %3, 9, 2, 54.25, "
                                "30.5, 9.4, 5400000, 1172, %4, %5, 1, 1);\n")
                     .arg(o.number)
                     .arg(o.number == 5 ? QStringLiteral("5А") : QString())
                     .arg(o.floor)
                     .arg(o.status ? QString::number(o.status) : QStringLiteral("null"))
                     .arg(o.sale);
    {
        TDM& dm = *t.window->DataModule();
        fb::ScriptRunner(dm.DBUpdateTransaction).run(flats);
        if (dm.DBUpdateTransaction.isActive())
            dm.DBUpdateTransaction.commit();
    }
    TFormManager* manager = TFormManager::instance();
    ASSERT_NE(manager, nullptr);
    bool asked = false;
    whenModalShows<TfmEditBuildingScheme>([&](TfmEditBuildingScheme* dialog) {
        asked = true;
        expectLaidOut(dialog, QStringLiteral("building parameters of a new scheme"));
        dialog->findChild<QPushButton*>(QStringLiteral("btOK"))->click();
    });
    const TBuildingAddress address = MakeBuildingAddress(54, 0, 5401, 0, QStringLiteral("Приреченск"), 540131,
                                                         QStringLiteral("Ленина"), 10, QString());
    QPointer<TBuildingSchemeFormBase> scheme = manager->OpenBuildingScheme(t.window.get(), address, 5, 1);
    ProcessEventsFor(200);
    ASSERT_TRUE(asked) << t.takeBoxes().toStdString() << t.errorLog().toStdString();
    ASSERT_TRUE(scheme);
    auto* window = qobject_cast<TfmViewBuildingScheme*>(scheme.data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Схема здания: Приреченск, Ленина, 10 - Иванов С.П."));
    expectLaidOut(window, QStringLiteral("building scheme"));
    EXPECT_TRUE(withModal([&] { window->acOptions->trigger(); }, [&](QWidget* dialog) {
        auto* parameters = qobject_cast<TfmEditBuildingScheme*>(dialog);
        ASSERT_NE(parameters, nullptr);
        EXPECT_TRUE(parameters->rbDifferentSections->isChecked());
        parameters->edSectionCount->setValue(6);
        expectLaidOut(dialog, QStringLiteral("building parameters"));
    }));
    window->close();
    ProcessEventsFor(20);
    EXPECT_FALSE(scheme);
}

// Runs one statement of the test's own on the program's database and commits it.
void commitSql(LayoutTest& t, const QString& statement) {
    TDM& dm = *t.window->DataModule();
    {
        fb::Query q(dm.DBUpdateTransaction, statement);
        q.execute();
    }
    dm.DBUpdateTransaction.commit();
}

// The start-up's reminders about IVANOV's flat "Кв-1": left unedited for half a year, and let
// until next week: the stale-listing check with its check box, then the rent end notice.
void startUpReminders(LayoutTest& t) {
    const QDate today = LayoutTest::DemoToday();
    commitSql(t, QStringLiteral("UPDATE FLAT SET EDIT_DT='%1', RENT_UNTIL_DT='%2' WHERE CODE='Кв-1'")
                     .arg(today.addDays(-180).toString(u"yyyy-MM-dd"), today.addDays(7).toString(u"yyyy-MM-dd")));
    ASSERT_TRUE(MainServices().ShowCheckExposition && MainServices().ShowRentEndNotices);
    EXPECT_TRUE(withModal([&] { MainServices().ShowCheckExposition(t.window.get(), 1); },
                          [&](QWidget* check) { expectLaidOut(check, QStringLiteral("stale listing check")); }));
    EXPECT_TRUE(withModal([&] { MainServices().ShowRentEndNotices(t.window.get()); },
                          [&](QWidget* notice) { expectLaidOut(notice, QStringLiteral("rent end notice")); }));
}

// "Проверить телефон" of the main window with the demo company's number searched.
void phoneSearch(LayoutTest& t) {
    EXPECT_TRUE(withModal([&] { t.window->acSearchPhone->trigger(); }, [&](QWidget* window) {
        auto* search = dynamic_cast<TfmSearchPhone*>(window);
        ASSERT_NE(search, nullptr);
        search->edPhone->setText(QStringLiteral("+7 (912) 345-67-89"));
        search->btSearch->click();
        EXPECT_GT(search->ViewData()->RowCount(), 0);
        expectLaidOut(search, QStringLiteral("phone search"));
    }));
}

// "Контроль публикации" of the main window, then the marks of the multi-listing channel as a
// double click on it opens them, on the flats and then on the commercial offers.
void publishWindows(LayoutTest& t) {
    EXPECT_TRUE(withModal([&] { t.window->acObjectPublishManager->trigger(); }, [&](QWidget* window) {
        auto* manager = dynamic_cast<TfmViewPublishManager*>(window);
        ASSERT_NE(manager, nullptr);
        TPublisherViewer& channels = *manager->Viewer();
        ASSERT_GT(channels.rowCount(), 0);
        expectLaidOut(manager, QStringLiteral("publish manager"));
        QTreeView* tree = manager->gdPublishers;
        const QModelIndex mls = channels.index(0, 0, channels.index(0, 0));
        tree->setCurrentIndex(mls);
        EXPECT_TRUE(withModal(
            [&] {
                const QPoint at = tree->visualRect(mls).center();
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            },
            [&](QWidget* editorWindow) {
                auto* editor = dynamic_cast<TfmViewObjectPublishMarks*>(editorWindow);
                ASSERT_NE(editor, nullptr);
                EXPECT_GT(editor->Viewer()->rowCount(), 0);
                expectLaidOut(editor, QStringLiteral("publication marks of flats"));
                editor->cbEstate->setCurrentIndex(0);
                EXPECT_GT(editor->Viewer()->rowCount(), 0);
                expectLaidOut(editor, QStringLiteral("publication marks of commercial offers"));
            }));
    }));
}

// The map window of "На карте" in the flat list (a stub page: no network).
void mapWindowFromFlatList(LayoutTest& t) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    SetMapPageTemplate(QStringLiteral("<!DOCTYPE html><html><body><p>Карта</p></body></html>"));
    t.window->btLiving->click();
    ProcessEventsFor(20);
    QTreeWidgetItem* flats = nullptr;
    for (QTreeWidgetItem* node : t.leaves())
        if (node->data(0, TDataClassNavigator::DataClassRole).toInt() == 3 && !flats)
            flats = node;
    ASSERT_NE(flats, nullptr);
    t.clickNode(flats);
    TViewFormToolbar* list = t.currentList();
    ASSERT_NE(list, nullptr);
    QTreeView* grid = list->DataGrid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    QAction* map = t.listAction(QStringLiteral("MapAction"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(withModal([&] { map->trigger(); }, [&](QWidget* dialog) {
        ASSERT_NE(qobject_cast<TfmMapChromium*>(dialog), nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Объекты на карте"));
        expectLaidOut(dialog, QStringLiteral("map window"));
    }));
    SetMapPageTemplate(QString());
}

// The progress windows of the long operations, over the main window, with the longest texts of
// the synchronisation and with and without their cancel button.
void progressWindows(LayoutTest& t) {
    TProgress progress;
    TProgressFormSimple simple(t.window.get(), progress);
    simple.show();
    progress.Start(QStringLiteral("Передача прав"), QStringLiteral("Выгрузка данных о смене прав."), 3);
    progress.SetPosition(1, 1);
    expectLaidOut(&simple, QStringLiteral("progress without cancel"));
    progress.Start(QStringLiteral("Выгрузка данных на сервер"),
                   QStringLiteral("Выгрузка изменений. Объекты созданные из частных объявлений."), 16, true,
                   QStringLiteral("Остановить"));
    expectLaidOut(&simple, QStringLiteral("progress with cancel"));

    TProgress twoLevels;
    TProgressFormTwoLevels form(t.window.get());
    form.Follow(twoLevels);
    form.show();
    twoLevels.Start(QStringLiteral("Обновление данных"), QString(), 30, true, QStringLiteral("Остановить"));
    twoLevels.SetText(QStringLiteral("Загрузка данных с сервера. Объекты созданные из частных объявлений."));
    twoLevels.SetPosition(1, 27);
    expectLaidOut(&form, QStringLiteral("progress of two levels"));
}

// "Автопоиск" of IVANOV's flat demand "КвЗ-1" chosen in its list, opened as its edit window
// opens it: "В работе" with a stored match (the grid's own editors), and "Мои" with a row chosen
// (the side panel's buttons, phones and contact).
void matchWindow(LayoutTest& t) {
    constexpr qint64 demand = 1020000109;
    commitSql(t, QStringLiteral("INSERT INTO AUTO_MATCH_OBJECT (DATA_CLASS, OBJECT_ID, MATCH_DATA_CLASS, MATCH_OBJECT_ID, "
                                "AGENCY_ID, AGENT_ID, STATUS_ID, RESULT_ID, MATCH_POINTS, NOTE, REG_DT) VALUES (4, %1, 3, "
                                "1030000110, 1, 102, 1772, 1741, 12, 'Перезвонить вечером', '2024-03-10 10:00:00')")
                     .arg(demand));
    TFormManager* manager = TFormManager::instance();
    auto* list = dynamic_cast<TViewFormToolbar*>(manager->ShowView(t.window->pnMain, DC_FLAT_DEMAND, 1, true));
    ASSERT_NE(list, nullptr);
    TViewData& data = *list->ViewData();
    const QModelIndex row = data.Model()->IndexOf(data.FindRecordNode(demand));
    ASSERT_TRUE(row.isValid());
    data.Grid()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QPointer<TAutoMatchFormBase> match = manager->OpenAutoMatch(list, DC_FLAT_DEMAND, demand, 0);
    auto* window = qobject_cast<TfmViewAutoMatchObjects*>(match.data());
    ASSERT_NE(window, nullptr);
    ProcessEventsFor(100);
    TAutoMatchObjectController& controller = *window->Controller();
    ASSERT_EQ(controller.CurrentSource(), msInWork);
    ASSERT_EQ(controller.Viewer().Model().rowCount(), 1);
    QTreeView* grid = window->gdMatchObjects;
    const QModelIndex status = controller.Viewer().Model().index(0, MatchGridColumn::Status);
    grid->setCurrentIndex(status);
    expectLaidOut(window, QStringLiteral("match window in work"));

    const int mine = controller.Tabs().IndexOf(msMine);
    ASSERT_GE(mine, 0);
    QTest::mouseClick(window->tcMatchSources, Qt::LeftButton, {}, window->tcMatchSources->tabRect(mine).center());
    ProcessEventsFor(50);
    ASSERT_GE(controller.Viewer().Model().rowCount(), 1);
    const QModelIndex first = controller.Viewer().Model().index(0, MatchGridColumn::Address);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(first).center());
    ProcessEventsFor(20);
    EXPECT_TRUE(window->btInWork->isEnabled());
    expectLaidOut(window, QStringLiteral("match window mine"));
    window->close();
    ProcessEventsFor(20);
    EXPECT_FALSE(match);
}

// "Настройка шаблонов" of the main window on the administrator's template "Газета": the editor
// with its first sheet open, the block editor of an objects block and of a text block as a
// double click opens them, and the sheet's columns.
void excelTemplates(LayoutTest& t) {
    EXPECT_TRUE(withModal([&] { t.window->acViewExcelTemplate->trigger(); }, [&](QWidget* window) {
        auto* editor = dynamic_cast<TfmViewExcelTemplates*>(window);
        ASSERT_NE(editor, nullptr);
        expectLaidOut(editor, QStringLiteral("excel templates"));
        editor->tvSections->setCurrentIndex(editor->tvSections->model()->index(0, 0));
        EXPECT_TRUE(editor->edName->isEnabled());
        ASSERT_EQ(editor->tvBlocks->model()->rowCount(), 3);
        expectLaidOut(editor, QStringLiteral("excel templates sheet"));
        for (const int row : {1, 0}) {
            const QModelIndex block = editor->tvBlocks->model()->index(row, 1);
            editor->tvBlocks->setCurrentIndex(block);
            EXPECT_TRUE(withModal(
                [&] {
                    const QPoint at = editor->tvBlocks->visualRect(block).center();
                    QTest::mouseClick(editor->tvBlocks->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(editor->tvBlocks->viewport(), Qt::LeftButton, {}, at);
                },
                [&](QWidget* dialog) {
                    ASSERT_NE(dynamic_cast<TfmEditExcelBlock*>(dialog), nullptr);
                    expectLaidOut(dialog, row == 1 ? QStringLiteral("excel block objects") : QStringLiteral("excel block text"));
                }));
        }
        EXPECT_TRUE(withModal([&] { editor->btColumns->click(); },
                              [&](QWidget* dialog) { expectLaidOut(dialog, QStringLiteral("excel sheet columns")); }));
    }));
}

// The windows and dialogs of the program, each opened by the demo login that reaches it; a
// window of a later subsystem joins with a routine that opens it and checks every state of it
// (expectLaidOut) that a user gets to see.
struct WindowCase {
    const char* name;
    const char* login;
    const char* password;
    void (*visit)(LayoutTest&);
};
const WindowCase kWindows[] = {
    {"MainWindowWithEveryList", "ADMIN", "admin", &mainWindowWithEveryList},
    {"SettingsOfAnAgent", "IVANOV", "agent1", &settingsDialog},
    {"SettingsOfTheAdministrator", "ADMIN", "admin", &settingsDialog},
    {"UsersWindow", "ADMIN", "admin", &usersWindow},
    {"SettingsEditors", "ADMIN", "admin", &settingsEditors},
    {"LoginDialog", "ADMIN", "admin", &loginDialog},
    {"MessageDialog", "ADMIN", "admin", &messageDialog},
    {"MessagesWindow", "IVANOV", "agent1", &messagesWindow},
    {"RightsRecipientChooser", "IVANOV", "agent1", &rightsRecipientChooser},
    {"ChecksOfNewRecords", "IVANOV", "agent1", &checksOfNewRecords},
    {"CardFromFlatList", "IVANOV", "agent1", &cardFromFlatList},
    {"ContactAndCompanyCards", "IVANOV", "agent1", &contactAndCompanyCards},
    {"OfferCards", "IVANOV", "agent1", &offerCards},
    {"DemandCards", "IVANOV", "agent1", &demandCards},
    {"AdvertCards", "IVANOV", "agent1", &advertCards},
    {"PhotoGalleryFromCard", "IVANOV", "agent1", &photoGalleryFromCard},
    {"ImportWizard", "IVANOV", "agent1", &importWizard},
    {"ExcelTemplates", "ADMIN", "admin", &excelTemplates},
    {"DetailChoosers", "IVANOV", "agent1", &detailChoosers},
    {"BuildingScheme", "IVANOV", "agent1", &buildingScheme},
    {"StartUpReminders", "IVANOV", "agent1", &startUpReminders},
    {"PhoneSearch", "IVANOV", "agent1", &phoneSearch},
    {"PublishWindows", "IVANOV", "agent1", &publishWindows},
    {"ContactEditors", "IVANOV", "agent1", &contactEditors},
    {"CommerceDemandEditor", "IVANOV", "agent1", &commerceDemandEditor},
    {"FlatEditor", "IVANOV", "agent1", &flatEditor},
    {"HouseGarageLandEditors", "IVANOV", "agent1", &houseGarageLandEditors},
    {"CommerceEditor", "IVANOV", "agent1", &commerceEditor},
    {"DemandEditors", "IVANOV", "agent1", &demandEditors},
    {"NewClientAndChoosers", "IVANOV", "agent1", &newClientAndChoosers},
    {"MapWindowFromFlatList", "IVANOV", "agent1", &mapWindowFromFlatList},
    {"ProgressWindows", "IVANOV", "agent1", &progressWindows},
    {"MatchWindow", "IVANOV", "agent1", &matchWindow},
};

class FileCatcher : public QObject {
    Q_OBJECT
public:
    QStringList files;
public slots:
    void open(const QUrl& url) { files << url.toLocalFile(); }
};

// "в Word" of a card opened from the flat list writes a document that a word processor reads,
// and hands it to the desktop's program.
TEST_F(LayoutTest, TheCardsWordPresentationIsADocumentOpenedWithTheDesktopsProgram) {
    start("IVANOV", "agent1");
    FileCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    SetCardPresentationFolder(folder + QStringLiteral("Презентации"));
    TCardForm* card = openFlatCardWithPhotos(*this);
    ASSERT_NE(card, nullptr);
    QAction* toWord = nullptr;
    for (QAction* a : card->findChildren<QAction*>())
        if (a->text() == QStringLiteral("в Word"))
            toWord = a;
    ASSERT_NE(toWord, nullptr);
    toWord->trigger();
    closeFlatCard(card);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    SetCardPresentationFolder(QString());
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
    ASSERT_EQ(catcher.files.size(), 1);
    EXPECT_TRUE(catcher.files[0].startsWith(folder + QStringLiteral("Презентации/Презентация "))) << catcher.files[0].toStdString();
    QString error;
    const QJsonArray body = dvtest::readDocx(catcher.files[0], &error)["body"].toArray();
    ASSERT_FALSE(body.isEmpty()) << error.toStdString();
    const QJsonObject title = body[0].toObject()["runs"].toArray()[0].toObject();
    EXPECT_EQ(title["text"].toString(), QStringLiteral("Тест Кв-2"));
    EXPECT_TRUE(title["bold"].toBool());
    int pictures = 0;
    for (const QJsonValue& block : body)
        for (const QJsonValue& row : block.toObject()["rows"].toArray())
            for (const QJsonValue& cell : row.toArray())
                for (const QJsonValue& p : cell.toObject()["paragraphs"].toArray())
                    for (const QJsonValue& run : p.toArray())
                        pictures += run.toObject().contains("picture");
    EXPECT_EQ(pictures, 4);
}

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowLayout : public LayoutTest, public ::testing::WithParamInterface<WindowCase> {};

} // namespace

TEST_P(WindowLayout, FitsItsContent) {
    const WindowCase& c = GetParam();
    start(c.login, c.password);
    c.visit(*this);
    EXPECT_TRUE(boxes.isEmpty()) << takeBoxes().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Program, WindowLayout, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

// The check itself: a dialog laid out by hand, as the old settings page and users window were,
// is named with its cut and overlapping controls; the same controls in a layout pass.
TEST(LayoutCheck, NamesCutAndOverlappingControlsAndPassesALayout) {
    QDialog byHand;
    byHand.resize(200, 80);
    auto* first = new QCheckBox(QStringLiteral("Показывать объекты коллег"), &byHand);
    auto* second = new QCheckBox(QStringLiteral("Запоминать последний раздел"), &byHand);
    first->setObjectName(QStringLiteral("cbFirst"));
    second->setObjectName(QStringLiteral("cbSecond"));
    first->setGeometry(8, 8, 120, 10);
    second->setGeometry(8, 12, 120, 10);
    auto* header = new QLabel(QStringLiteral("Привязан к компьютеру"), &byHand);
    header->setObjectName(QStringLiteral("lbHeader"));
    header->setGeometry(8, 40, 60, 20);
    byHand.show();
    ProcessEventsFor(10);
    const QString faults = layoutFaults(&byHand).join(u'\n');
    EXPECT_TRUE(faults.contains(QStringLiteral("cbFirst \"Показывать объекты коллег\" cut"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("cbSecond \"Запоминать последний раздел\" overlaps"))) << faults.toStdString();
    EXPECT_TRUE(faults.contains(QStringLiteral("lbHeader \"Привязан к компьютеру\" cut"))) << faults.toStdString();

    // A label beyond the side of a scroll area that cannot scroll sideways, a list cell and a
    // column caption too narrow for their texts, a title wider than its dialog.
    QDialog scrolled;
    scrolled.setWindowTitle(QStringLiteral("Параметры схемы здания с секциями разной этажности"));
    scrolled.resize(200, 200);
    auto* area = new QScrollArea(&scrolled);
    area->setGeometry(0, 0, 200, 100);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->resize(400, 60);
    auto* beyond = new QLabel(QStringLiteral("Населенный пункт:"), content);
    beyond->setObjectName(QStringLiteral("laBeyond"));
    beyond->setGeometry(250, 10, beyond->sizeHint().width(), beyond->sizeHint().height());
    area->setWidget(content);
    auto* list = new QTreeWidget(&scrolled);
    list->setObjectName(QStringLiteral("gdMembers"));
    list->setGeometry(0, 110, 120, 80);
    list->setHeaderLabels({QStringLiteral("Количество")});
    list->header()->setStretchLastSection(false);
    list->header()->resizeSection(0, 40);
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Свидетельство о праве собственности")}));
    scrolled.show();
    ProcessEventsFor(10);
    const QString cut = (layoutFaults(&scrolled) + cellFaults(&scrolled) + titleFaults(&scrolled)).join(u'\n');
    EXPECT_TRUE(cut.contains(QStringLiteral("laBeyond \"Населенный пункт:\" lies beyond"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("gdMembers: column \"Количество\" cut"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("gdMembers: \"Свидетельство о праве собственности\" cut")))
        << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("title \"Параметры схемы здания"))) << cut.toStdString();
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->header()->resizeSection(0, 400);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrolled.resize(600, 200);
    ProcessEventsFor(10);
    EXPECT_EQ(layoutFaults(&scrolled) + cellFaults(&scrolled) + titleFaults(&scrolled), QStringList());

    QDialog laidOut;
    auto* layout = new QVBoxLayout(&laidOut);
    for (const char* text : {"Показывать объекты коллег", "Запоминать последний раздел", "Привязан к компьютеру"})
        layout->addWidget(new QCheckBox(QString::fromUtf8(text)));
    laidOut.show();
    ProcessEventsFor(10);
    EXPECT_EQ(layoutFaults(&laidOut), QStringList());
}

// The first main window of an agent opens at a size that shows its toolbars and the quick
// filter whole, within the screen.
TEST_F(LayoutTest, FirstMainWindowFitsItsToolbarsAndQuickFilterOnTheScreen) {
    start("IVANOV", "agent1");
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_EQ(screen.size(), QSize(1600, 1000));
    EXPECT_TRUE(screen.contains(window->frameGeometry())) << window->width() << "x" << window->height();
    EXPECT_GE(window->width(), 792);
    ASSERT_NE(currentList(), nullptr);
    expectLaidOut(window.get(), QStringLiteral("main window at first start"));
}

#include "LayoutTest.moc"
