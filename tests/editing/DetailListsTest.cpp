/*
 * Exercises the flat editor's detail lists (web links, law documents, flats sold together), and
 * the member list and choosers of a commercial complex, through the buttons and signals a user
 * would use. Modal dialogs are answered by ModalScript steps, which are queued before the click
 * that opens the dialog. Message boxes land as text in boxes instead of showing. Each test checks
 * three things: the rows the tree shows, what the edit's own uncommitted transaction holds
 * (InEdit), and what a save or a cancel leaves committed (Scalar, Count).
 */
#include "DetailsFixture.h"

#include "editing/details/ComplexObjects.h"
#include "framework/itemlist/ItemEditor.h"
#include "framework/list/ViewData.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>

using namespace edtest;

namespace {

// Where QDesktopServices hands the links in these tests, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Each link the desktop services passed on, as text, in the order it arrived.
    QStringList urls;
public slots:
    // QDesktopServices::setUrlHandler calls a slot by its name, so this must be a slot of a
    // Q_OBJECT class, which the moc include at the end of the file builds.
    void open(const QUrl& url) { urls << url.toString(); }
};

class DetailListsTest : public DetailsTest {
protected:
    // The link dialog gets the texts and is confirmed.
    void EditLink(const QString& name, const QString& link) {
        // The step runs once the link dialog is the active modal window. It expects exactly two
        // line edits and takes the first as the name and the second as the link. If the active
        // window is another dialog, the test fails at once.
        script.Add([name, link](QWidget* w) {
            auto* dialog = dynamic_cast<TDVItemEditorForm*>(w);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ссылка"));
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            ASSERT_EQ(edits.size(), 2);
            edits[0]->setText(name);
            edits[1]->setText(link);
            dialog->btOK->click();
        });
    }
    // The code dialog gets the code and "Прикрепить" is pressed (a refused code leaves it open).
    void TypeCode(const QString& code) {
        script.Add([code](QWidget* w) {
            // A wrong dialog stops the step with a failed assertion rather than a crash, as in
            // EditLink.
            auto* dialog = qobject_cast<TfmChoiceByCode*>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->edCode->setText(code);
            dialog->btChoice->click();
        });
    }
    // Presses a control of the next modal window by its object name. An action with that name is
    // triggered first; otherwise a push button with it is clicked; if neither exists, the test
    // fails with the name in the message.
    void PressInDialog(const char* name) {
        script.Add([name](QWidget* w) {
            if (auto* action = w->findChild<QAction*>(QLatin1String(name)))
                action->trigger();
            else if (auto* button = w->findChild<QPushButton*>(QLatin1String(name)))
                button->click();
            else
                ADD_FAILURE() << name;
        });
    }
    // Makes the row current in the given column under parent, which defaults to the top level. The
    // list buttons and the double clicks act on the current row.
    static void Focus(QTreeView* tree, int row, int column = 0, const QModelIndex& parent = {}) {
        tree->setCurrentIndex(tree->model()->index(row, column, parent));
    }
    // Values of the edit's own transaction (what it wrote and not yet committed).
    QStringList InEdit(TEditFormObject* form, const QString& sql) {
        QStringList rows;
        // The query runs on the form's update transaction, not a fresh one, so it sees rows the
        // lists wrote that the form has not yet saved.
        fb::Query q(form->UpdateTransaction(), sql);
        q.open();
        while (q.next())
            rows << q.field(0).asString();
        return rows;
    }

    // Shared by every helper above. A test that queues steps ends with script.Done() to prove each
    // step ran.
    ModalScript script;
};

// Web links -----------------------------------------------------------------------------------

TEST_F(DetailListsTest, LinksAreWrittenWithTheirChangeMarksAndDeletionsFollowTheEdit) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr) << errorLog().toStdString();
    // Fatal mode aborts at the first breach of the model contract while the list inserts, changes
    // and removes rows.
    QAbstractItemModelTester tester(form->gdWebLinks->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EditLink(QStringLiteral("Сайт"), QStringLiteral("example.com"));
    form->btLinkAdd->click();
    // Column 1 of the link list shows the address.
    EXPECT_EQ(Shown(form->gdWebLinks, 1), QStringList{"example.com"});
    ASSERT_TRUE(form->Save());
    const QString links = QStringLiteral("SELECT NAME || ':' || LINK || ':' || LOCAL_CHANGE_TYPE || ':' || AGENT_ID "
                                         "FROM OBJECT_WEBLINK WHERE OBJECT_ID=%1")
                              .arg(kFlat1);
    // After the first save the row carries change mark 1 and the agent id. After the edit below,
    // the mark becomes 2.
    EXPECT_EQ(Scalar(links).toString(), QStringLiteral("Сайт:example.com:1:102"));

    Focus(form->gdWebLinks, 0);
    EditLink(QStringLiteral("Сайт агентства"), QStringLiteral("https://example.com/a"));
    form->btLinkEdit->click();
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Scalar(links).toString(), QStringLiteral("Сайт агентства:https://example.com/a:2:102"));
    // The single link's id, which the deletion record must hold later.
    const QString id = Scalar(QStringLiteral("SELECT ID FROM OBJECT_WEBLINK")).toString();

    // A deletion and its record for the server go together with a cancel, and stay with a save.
    const QString deletions =
        QStringLiteral("SELECT CAST(DATA_IDS AS VARCHAR(50)) FROM DELETE_DATA WHERE DATA_TABLE='OBJECT_WEBLINK'");
    Focus(form->gdWebLinks, 0);
    form->btLinkDelete->click();
    EXPECT_TRUE(Shown(form->gdWebLinks).isEmpty());
    // The deletion is already in DELETE_DATA within the edit's transaction, before any save.
    EXPECT_EQ(InEdit(form, deletions), QStringList{id});
    // Answering No to the save question rolls the edit back: the link stays committed and no
    // deletion record remains.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_WEBLINK")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")), 0);

    // The close destroyed the form, so it is opened anew. Column 0 of this list shows the name.
    form = Open(kFlat1);
    EXPECT_EQ(Shown(form->gdWebLinks), QStringList{"Сайт агентства"});
    Focus(form->gdWebLinks, 0);
    form->btLinkDelete->click();
    // This time Yes saves: the link row is gone and the deletion record with its id is committed.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::Yes));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_WEBLINK")), 0);
    EXPECT_EQ(Scalar(deletions).toString(), id);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(errorLog(), QString());
}

TEST_F(DetailListsTest, OnlyWebPagesOpenAndABareAddressIsHttp) {
    // Rows are inserted in this order, one per stored link, and are double-clicked row by row in
    // the same order.
    const QStringList stored = {"example.com", "https://x.org/a?b=1", "javascript://x", "file:///etc/passwd"};
    for (int i = 0; i < stored.size(); ++i)
        Sql(QStringLiteral("INSERT INTO OBJECT_WEBLINK (ID, DATA_CLASS, OBJECT_ID, LINK_TYPE, NAME, LINK) VALUES "
                           "(%1, 3, %2, 1, 'n%3', '%4')")
                .arg(1020000901 + i)
                .arg(kFlat1)
                .arg(i)
                .arg(stored[i]));
    UrlCatcher catcher;
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    for (int row = 0; row < stored.size(); ++row) {
        Focus(form->gdWebLinks, row);
        emit form->gdWebLinks->doubleClicked(form->gdWebLinks->currentIndex());
    }
    // The handlers are removed while the local catcher still exists.
    for (const char* scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    EXPECT_EQ(catcher.urls, (QStringList{"http://example.com", "https://x.org/a?b=1"}));
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_TRUE(script.Done());
}

TEST_F(DetailListsTest, WithoutAgencyAndAgentNoLinkIsWritten) {
    Sql(QStringLiteral("INSERT INTO OBJECT_WEBLINK (ID, DATA_CLASS, OBJECT_ID, LINK_TYPE, NAME, LINK) VALUES "
                       "(1020000901, 3, %1, 1, 'n', 'example.com')")
            .arg(kFlat1));
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    // The list's base info is set with its first two values zero. With that, the add and the
    // delete below each end in the error box. The edit's transaction keeps the link and writes no
    // deletion record.
    form->links->SetBaseDetailInfo(0, 0, kFlat1);
    form->btLinkAdd->click();
    Focus(form->gdWebLinks, 0);
    form->btLinkDelete->click();
    EXPECT_EQ(boxes, QStringList(2, QStringLiteral("Ошибка: В ходе выполнения операции произошла ошибка")));
    EXPECT_EQ(InEdit(form, QStringLiteral("SELECT COUNT(*) FROM OBJECT_WEBLINK")), QStringList{"1"});
    EXPECT_EQ(InEdit(form, QStringLiteral("SELECT COUNT(*) FROM DELETE_DATA")), QStringList{"0"});
    EXPECT_EQ(Shown(form->gdWebLinks), QStringList{"n"});
}

// Law documents -------------------------------------------------------------------------------

TEST_F(DetailListsTest, AFlatTicksItsLawDocumentsInGroupsOneAndThree) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr) << errorLog().toStdString();
    // Two top-level group rows, each holding its documents as children. The flat starts with no
    // ticks, so IsEmpty is true.
    QAbstractItemModel* model = form->gdLawDocs->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(Shown(form->gdLawDocs),
              (QStringList{"Правоустанавливающие документы", "Документы для проверки достоверности сведений"}));
    const QModelIndex group = model->index(0, 0);
    ASSERT_EQ(model->rowCount(group), 2);
    EXPECT_EQ(model->index(0, ldcName, group).data().toString(), QStringLiteral("Свидетельство о праве собственности"));
    EXPECT_EQ(model->index(0, ldcScans, group).data().toString(), QStringLiteral("скан-копии"));
    EXPECT_TRUE(form->lawDocs->IsEmpty());

    // The one OBJECT_LAW_DOC row of the document that the clicks below tick, as
    // ID:HAVE:NEED:change mark.
    const QString row = QStringLiteral("SELECT ID || ':' || HAVE || ':' || NEED || ':' || LOCAL_CHANGE_TYPE FROM "
                                       "OBJECT_LAW_DOC WHERE OBJECT_ID=%1 AND LAW_DOC_ID=301")
                            .arg(kFlat1);
    // A click on a group row, or beside the ticks, writes nothing.
    emit form->gdLawDocs->clicked(model->index(0, ldcHave));
    emit form->gdLawDocs->clicked(model->index(0, ldcName, group));
    EXPECT_TRUE(InEdit(form, row).isEmpty());

    // The first tick inserts the row with HAVE 1, NEED 0 and change mark 1.
    emit form->gdLawDocs->clicked(model->index(0, ldcHave, group));
    const QStringList first = InEdit(form, row);
    ASSERT_EQ(first.size(), 1);
    const QString id = first[0].section(u':', 0, 0);
    EXPECT_EQ(first[0], id + QStringLiteral(":1:0:1"));
    EXPECT_EQ(model->index(0, ldcHave, group).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_FALSE(form->lawDocs->IsEmpty());

    // Unticking keeps the same row (same ID) with HAVE 0, and IsEmpty turns true again, so
    // emptiness follows the ticks rather than the rows. Ticking NEED then updates that same row.
    emit form->gdLawDocs->clicked(model->index(0, ldcHave, group));
    EXPECT_EQ(InEdit(form, row), QStringList{id + QStringLiteral(":0:0:1")});
    EXPECT_TRUE(form->lawDocs->IsEmpty());
    emit form->gdLawDocs->clicked(model->index(0, ldcNeed, group));
    EXPECT_EQ(InEdit(form, row), QStringList{id + QStringLiteral(":0:1:1")});

    // Written in the edit: the cancel takes it back.
    ASSERT_TRUE(CloseWindow(form, QMessageBox::No));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_LAW_DOC")), 0);
    EXPECT_EQ(boxes, QStringList{"Сохранить?: Сохранить сделанные изменения?"});
}

// Flats sold together -------------------------------------------------------------------------

TEST_F(DetailListsTest, AFlatIsSoldTogetherWithAnotherInOneDirection) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    QAbstractItemModelTester tester(form->gdTogether->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Four answers cover three clicks. The unknown code is refused and its dialog stays open for
    // the next answer, which adds the second flat. The later clicks offer the flat itself and then
    // the flat already listed, and each is answered by an information box.
    TypeCode(QStringLiteral("нет такого"));
    TypeCode(QStringLiteral("Кв-2"));
    form->btTogetherAdd->click();
    TypeCode(QStringLiteral("Кв-1"));
    form->btTogetherAdd->click();
    TypeCode(QStringLiteral("Кв-2"));
    form->btTogetherAdd->click();
    const QString note = dm.GetObjectNote(DC_FLAT, kFlat2);
    EXPECT_EQ(boxes, (QStringList{"Ошибка: Нет объекта с таким кодом",
                                  "Информация: Нельзя добавить квартиру в свой же список совместно продаваемых!",
                                  "Информация: Квартира '" + note + "' уже добавлена в список совместно продаваемых!"}));
    // Column 1 shows the note of the attached flat, and column 0 numbers the rows from 1.
    EXPECT_EQ(Shown(form->gdTogether, 1), QStringList{note});
    EXPECT_EQ(Shown(form->gdTogether, 0), QStringList{"1"});
    ASSERT_TRUE(CloseWindow(form, QMessageBox::Yes));
    // LIST joins every committed row. There is exactly one, from the edited flat to the second
    // flat, written by the save on close.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LIST(DATA_CLASS || ':' || OBJECT_ID || ':' || TOGETHER_ID) FROM "
                                    "OBJECT_TOGETHER"))
                  .toString(),
              QStringLiteral("3:%1:%2").arg(kFlat1).arg(kFlat2));
    EXPECT_TRUE(script.Done());
}

TEST_F(DetailListsTest, EmptyingTheListStopsAtTheFirstFailure) {
    // Three rows sold together with the first flat. The trigger below makes the delete of the
    // middle one raise an exception.
    for (const qint64 id : {kFlat2, qint64(1010000106), qint64(1030000110)})
        Sql(QStringLiteral("INSERT INTO OBJECT_TOGETHER (DATA_CLASS, OBJECT_ID, TOGETHER_ID) VALUES (3, %1, %2)")
                .arg(kFlat1)
                .arg(id));
    Sql(QStringLiteral("CREATE EXCEPTION E_TEST_TOGETHER 'kept'"));
    Sql(QStringLiteral("CREATE TRIGGER TEST_TOGETHER_BD FOR OBJECT_TOGETHER BEFORE DELETE AS BEGIN "
                       "IF (OLD.TOGETHER_ID = 1010000106) THEN EXCEPTION E_TEST_TOGETHER; END"));
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(Shown(form->gdTogether, 0), (QStringList{"1", "2", "3"}));
    // DeleteAll removes rows in list order. The first goes, the second fails with one error box,
    // and the third is not tried, so two rows remain, renumbered 1 and 2.
    form->together->DeleteAll();
    EXPECT_EQ(form->gdTogether->model()->rowCount(), 2);
    EXPECT_EQ(boxes, QStringList{"Ошибка: В ходе выполнения операции произошла ошибка"});
    EXPECT_EQ(InEdit(form, QStringLiteral("SELECT TOGETHER_ID FROM OBJECT_TOGETHER ORDER BY TOGETHER_ID")),
              (QStringList{"1010000106", "1030000110"}));
    EXPECT_EQ(Shown(form->gdTogether, 0), (QStringList{"1", "2"}));
}

TEST_F(DetailListsTest, ANewFlatIsListedAtOnceAndItsCancelLeavesNoRow) {
    TDetailsFlatForm* form = Open(kFlat1);
    ASSERT_NE(form, nullptr);
    // Queued for the choice dialog that the attach button opens. Its add action opens a new flat
    // editor instead of taking a code.
    PressInDialog("acAdd");
    form->btTogetherAdd->click();
    TDetailsFlatForm* added = nullptr;
    // The new editor is the visible flat form other than the one under test.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = dynamic_cast<TDetailsFlatForm*>(w); f && f != form && f->isVisible())
            added = f;
    ASSERT_NE(added, nullptr);
    const qint64 newId = added->ObjectId();
    // The new flat is listed at once by its number text, before it is saved.
    EXPECT_EQ(Shown(form->gdTogether, 1), QStringList{dm.GetObjectNumberText(newId)});

    // Cancelling the new flat leaves no FLAT row. Saving the first form then writes no
    // sold-together row, and the list is empty.
    ASSERT_TRUE(CloseWindow(added, QMessageBox::No));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(newId)), 0);
    ASSERT_TRUE(form->Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_TOGETHER")), 0);
    EXPECT_TRUE(Shown(form->gdTogether).isEmpty());
    EXPECT_EQ(errorLog(), QString());
}

// Objects of a complex ------------------------------------------------------------------------

// The least commercial offer editor that a complex dialog can open: it records what it is asked.
class TTestCommerceForm : public TEditFormObject, public TComplexMemberEditor {
public:
    // A commercial offer editor on the COMMERCE table with the estate edit data, enough for the
    // complex code to open it and call it.
    TTestCommerceForm(TFormManager* manager, qint64 id)
        : TEditFormObject(manager, QStringLiteral("ESTATE"), false, 0, id, 0, 1, DC_COMMERCE,
                          {QStringLiteral("SELECT m.* FROM COMMERCE m WHERE m.ID=:ID"), QStringLiteral("COMMERCE")},
                          EditDataOf<TEditDataEstate>()) {}
    // Stores the complex the editor was asked to join, so the test can compare it.
    void JoinComplex(qint64 complexId) override { joined = complexId; }
    void SetComplexPurpose() override { complexPurpose = true; }

    qint64 joined = 0;
    bool complexPurpose = false;

protected:
    void FormCreate() override {
        // A new record takes its id from the edit data and its agent and agency from the current
        // user.
        EditData()->OnNewRecord = [this](bool) {
            DataSet().Set(QStringLiteral("ID"), EditData()->RecordId);
            DataSet().Set(QStringLiteral("AGENT_ID"), CurrentUser().Id);
            DataSet().Set(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
            return true;
        };
    }
};

// IVANOV's К-1 is a complex with ADMIN's К-3 in it; PETROVA's К-5 is open to IVANOV, her К-2 not;
// К-4 belongs to another agency.
class ComplexObjectsTest : public DetailListsTest {
protected:
    // Before each test, the complex gets its purposes and one offer is placed in it.
    void SetUp() override {
        DetailListsTest::SetUp();
        Sql(QStringLiteral("UPDATE COMMERCE SET PURPOSE_IDS='2000|1008' WHERE ID=%1").arg(kComplex));
        Sql(QStringLiteral("UPDATE COMMERCE SET COMPLEX_ID=%1 WHERE ID=1010000104").arg(kComplex));
    }
    // Runs the attach chooser for the complex on the given transaction, answered by the queued
    // script. It returns the attached offer or 0, with the offer's note in text.
    qint64 Attach(fb::Transaction& tr, QString& text) { return AttachToComplex(&window, tr, kComplex, text); }
    // COMPLEX_ID:LOCAL_CHANGE_TYPE of the offer as committed. It does not see what the test's own
    // transaction wrote.
    QString ComplexOf(qint64 id) {
        return Scalar(QStringLiteral("SELECT COMPLEX_ID || ':' || LOCAL_CHANGE_TYPE FROM COMMERCE WHERE ID=%1").arg(id))
            .toString();
    }

    // The commercial offer editor that "Создать новый" opens.
    TTestCommerceForm* OpenedCommerceEditor() const {
        // The first visible test offer editor among the top-level windows, or nullptr when none is
        // open.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<TTestCommerceForm*>(w); f && f->isVisible())
                return f;
        return nullptr;
    }

    static constexpr qint64 kComplex = 1020000106;
    static constexpr qint64 kOpenToIvanov = 1030000106;
};

TEST_F(ComplexObjectsTest, OnlyAFreeOfferOfTheAgencyIsAttachedAndTheEditDecides) {
    fb::Transaction tr(dm.Database);
    QString text;
    // Each of these codes is refused with the same box, and the dialog stays for the next one. The
    // code after them is refused for lacking edit rights, and the cancel then ends the chooser
    // with 0 and an empty text.
    for (const char* code : {"К-4", "К-1", "К-3"})
        TypeCode(QString::fromUtf8(code));
    TypeCode(QStringLiteral("К-2"));
    PressInDialog("btCancel");
    EXPECT_EQ(Attach(tr, text), 0);
    EXPECT_EQ(text, QString());
    const QString notFound = QStringLiteral("Ошибка: Нет объекта с таким кодом, либо он уже входит в состав комплекса, "
                                            "либо он сам является комплексом");
    EXPECT_EQ(boxes, (QStringList{notFound, notFound, notFound, "Ошибка: Редактирование объекта запрещено!"}));

    TypeCode(QStringLiteral("К-5"));
    // An accepted code returns the offer and its note but writes only in tr. Committed data stays
    // unchanged, and a rollback leaves it so.
    EXPECT_EQ(Attach(tr, text), kOpenToIvanov);
    EXPECT_EQ(text, dm.GetCommerceNote(kOpenToIvanov));
    EXPECT_EQ(ComplexOf(kOpenToIvanov), QStringLiteral("0:0")) << "nothing is committed by the dialog";
    tr.rollback();
    EXPECT_EQ(ComplexOf(kOpenToIvanov), QStringLiteral("0:0"));

    // Committed with the edit: the link is marked for the upload.
    TypeCode(QStringLiteral("К-5"));
    EXPECT_EQ(Attach(tr, text), kOpenToIvanov);
    // Committing tr puts the offer in the complex with change mark 2.
    tr.commit();
    EXPECT_EQ(ComplexOf(kOpenToIvanov), QStringLiteral("%1:2").arg(kComplex));
    EXPECT_TRUE(script.Done());
}

TEST_F(ComplexObjectsTest, ANewOfferOpensInItsEditorAndJoinsTheComplexThere) {
    // Commercial offers now open in the test editor, so the new-offer path can be inspected. The
    // maker is reset at the end.
    SetEditFormMaker(DC_COMMERCE, [](TFormManager& manager, bool, quint8, qint64, qint64 id) -> TEditFormBase* {
        return TEditFormObject::Create<TTestCommerceForm>(&manager, id);
    });
    fb::Transaction tr(dm.Database);
    QTreeView tree;
    QPushButton add;
    // The member list of the complex, built on tr with its own tree and add button.
    TComplexObjectsDVC members(&window, &add, kComplex, &tree, tr);
    // Queued for the chooser that the add button opens. Its add action creates a new offer instead
    // of choosing one.
    PressInDialog("acAdd");
    add.click();
    // The new offer's editor was asked to join the complex, and the list shows the new offer by
    // its number text at once.
    TTestCommerceForm* editor = OpenedCommerceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->joined, kComplex);
    EXPECT_EQ(Shown(&tree, 1), QStringList{dm.GetObjectNumberText(editor->ObjectId())});
    // The editor is a top-level window, so the test deletes it before the next one opens.
    delete editor;

    PressInDialog("acAdd");
    // Choosing a complex through the add action opens a new offer marked as a complex and returns
    // that new offer's id.
    const qint64 complex = ChooseCommerceComplex(&window);
    editor = OpenedCommerceEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(complex, editor->ObjectId());
    EXPECT_TRUE(editor->complexPurpose);
    delete editor;
    SetEditFormMaker(DC_COMMERCE, {});
}

TEST_F(ComplexObjectsTest, TheMembersAreNumberedInListOrder) {
    // Two more offers join the complex, making three members.
    Sql(QStringLiteral("UPDATE COMMERCE SET COMPLEX_ID=%1 WHERE ID IN (1030000105, 1030000106)").arg(kComplex));
    fb::Transaction tr(dm.Database);
    QTreeView tree;
    QPushButton add;
    TComplexObjectsDVC members(&window, &add, kComplex, &tree, tr);
    QAbstractItemModelTester tester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first column numbers the members 1 to 3 in list order, and loading marks the list
    // modified.
    ASSERT_TRUE(members.LoadMembers(kComplex));
    EXPECT_EQ(Shown(&tree, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Shown(&tree, 1).size(), 3);
    EXPECT_TRUE(Shown(&tree, 1).contains(dm.GetCommerceNote(1010000104)));
    EXPECT_TRUE(members.GetModified());
    members.Clear();
    EXPECT_TRUE(members.IsEmpty());
}

TEST_F(ComplexObjectsTest, TheComplexIsChosenFromTheAgencysComplexes) {
    // Another offer becomes a complex too, yet the chooser lists one row only.
    Sql(QStringLiteral("UPDATE COMMERCE SET PURPOSE_IDS='1008' WHERE ID=2010000103"));
    script.Add([](QWidget* w) {
        auto* dialog = qobject_cast<TfmChoiceCommerceComplex*>(w);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->ViewData()->RowCount(), 1) << "another agency's complex is not listed";
        dialog->btChoice->click();
    });
    // The first call takes the listed complex. The second is cancelled and returns 0, with no box
    // in either.
    EXPECT_EQ(ChooseCommerceComplex(&window), kComplex);
    PressInDialog("btCancel");
    EXPECT_EQ(ChooseCommerceComplex(&window), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

} // namespace

#include "DetailListsTest.moc"
