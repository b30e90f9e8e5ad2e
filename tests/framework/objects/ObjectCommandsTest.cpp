/*
 * Tests the object list commands of the estate, contact and company views against the fixture's
 * demo database. Covered are the rights procedures by owner and role, withdrawal to the archive,
 * rights transfer with its sync steps, field disclosure by openness level, row mark colours,
 * stored group expansion, map export, the company filter, painting, form opening and the in-view
 * filter. Each test swaps object list services or form factories through the Set functions. The
 * fixture's dialogs and boxes record the questions and message boxes the views raise, and answers
 * scripts the button each question gets, in order.
 */
#include "ObjectListsFixture.h"

#include "core/base/SyncServices.h"
#include "framework/choice/TreeViewParam.h"
#include "framework/filter/Filter.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/objects/ViewContact.h"
#include "framework/objects/ViewEstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>

using namespace objtest;

namespace {

// The three active flats of the demo agency: for sale (102), for rent (103), shared (103 with 102).
const QList<qint64> kActiveFlats = {1020000108, 1030000109, 1030000110};

// Rights as the procedures give them, less the edit and transfer rights of one record.
void denyOne(qint64 denied) {
    // Starts from a copy of the installed services, so only GetObjectsRights is replaced and every
    // other hook set earlier in the test stays in place.
    TObjectListServices s = ObjectListServices();
    s.GetObjectsRights = [denied](TObjectRights& rights, fb::Transaction& tr, DataClass dc, const TIdList& ids,
                                  int user) {
        // The real procedure answers first and its failure is passed on; afterwards only the
        // denied record loses rights, and its full view is left as it was.
        if (!GetObjectsRights(rights, tr, dc, ids, user))
            return false;
        for (TObjectRight& r : rights)
            if (r.ObjectId == denied)
                r.AllowEdit = r.AllowChangeRight = false;
        return true;
    };
    SetObjectListServices(s);
}

} // namespace

TEST_F(ObjectListsTest, RightsProceduresAnswerByOwnerAndRole) {
    // A set TO_AGENT_ID marks a transfer waiting for publication. The last case shows its effect:
    // the owner keeps full view but loses edit and change-right.
    Sql("UPDATE FLAT SET TO_AGENT_ID=101 WHERE ID=1030000109"); // a transfer waits for publication
    const struct {
        int user;
        qint64 id;
        bool fullView, changeRight, edit;
        const char* who;
    } cases[] = {
        {102, 1020000108, true, true, true, "own"},
        {102, 1010000106, false, false, false, "a colleague's"},
        {102, 1030000110, true, false, true, "shared with him"},
        {101, 1010000106, true, true, true, "the boss"},
        {103, 1010000106, true, true, true, "the filial's boss"},
        {103, 1020000108, false, false, false, "another filial's"},
        {101, 2010000105, false, false, false, "another agency's"},
        {103, 1030000109, true, false, false, "own, transfer pending"},
    };
    // One transaction serves every case; the procedures only read here.
    fb::Transaction tr(tdb.db());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        TIdList ids;
        ids.Add(c.id);
        TObjectRights rights;
        ASSERT_TRUE(GetObjectsRights(rights, tr, DC_FLAT, ids, c.user));
        ASSERT_EQ(rights.size(), 1);
        EXPECT_EQ(rights[0].ObjectId, c.id);
        EXPECT_EQ(rights[0].AllowFullView, c.fullView);
        EXPECT_EQ(rights[0].AllowChangeRight, c.changeRight);
        EXPECT_EQ(rights[0].AllowEdit, c.edit);
        // The single-record helpers must give the same answer as the list procedure for the same
        // user and record.
        EXPECT_EQ(ObjectAllowEdit(tr, DC_FLAT, c.user, c.id), c.edit);
        EXPECT_EQ(ObjectAllowChangeRight(tr, DC_FLAT, c.user, c.id), c.changeRight);
    }
    // The flat's client and that client's other records go with it.
    TObjectRights related;
    // The id list is passed as text. User 101 is the agency's boss, who has full rights on the
    // flat in the table above.
    ASSERT_TRUE(GetRelatedObjectsRights(related, tr, DC_FLAT, "1020000108", 101, 0));
    QSet<QString> found;
    for (const TObjectRight& r : related)
        found << QStringLiteral("%1/%2").arg(r.DataClass).arg(r.ObjectId);
    EXPECT_TRUE(found.contains("11/1020000104"));
    EXPECT_TRUE(found.contains("9/1020000114"));
    EXPECT_FALSE(found.contains("3/1020000108"));
}

TEST_F(ObjectListsTest, WithdrawAsksWithTheAllowedCountAndArchivesInOneCommit) {
    // With 1030000109 denied, two of the three selected flats are allowed, which gives "2 (из 3)"
    // in the question.
    denyOne(1030000109);
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    ASSERT_EQ(Ids(*view->ViewData()), kActiveFlats);
    SelectIds(*view->ViewData(), kActiveFlats);
    // Scripts the first button, "Снять", as the answer to the one question.
    answers = {1};
    view->Withdraw();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].caption, "Снять предложения");
    EXPECT_EQ(dialogs[0].text, "Переместить объекты в раздел «Архив?\r\nИз выбранных доступно 2 (из 3).");
    EXPECT_EQ(dialogs[0].buttons.value(0), "Снять");
    // Only the two allowed flats are archived: ACTIVE_NOT set, both sale and rent flags cleared,
    // and a deactivation date written. The denied flat stays active.
    EXPECT_EQ(SqlIds("SELECT ID FROM FLAT WHERE ACTIVE_NOT=1 AND ACTIVE_SALE=0 AND ACTIVE_RENT=0 AND "
                     "DEACTIVATE_DT IS NOT NULL AND ID IN (1020000108, 1030000109, 1030000110)"),
              (QList<qint64>{1020000108, 1030000110}));
    EXPECT_EQ(boxes, QStringList{"Информация: Объекты перемещены успешно."});
    // The list shows the section without them.
    EXPECT_EQ(Ids(*view->ViewData()), QList<qint64>{1030000109});
}

TEST_F(ObjectListsTest, WithdrawFailingAtTheSecondRecordChangesNothing) {
    // The trigger refuses the deactivation of 1030000109 only; updates of the other flats pass it.
    Sql("CREATE EXCEPTION E_TEST_REFUSED 'refused'");
    Sql("CREATE TRIGGER TEST_REFUSE FOR FLAT BEFORE UPDATE AS BEGIN IF (NEW.ID = 1030000109 AND NEW.ACTIVE_NOT = 1) "
        "THEN EXCEPTION E_TEST_REFUSED; END");
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    SelectIds(*view->ViewData(), kActiveFlats);
    answers = {1};
    view->Withdraw();
    EXPECT_EQ(boxes.size(), 1) << "one error box";
    EXPECT_FALSE(boxes.value(0).startsWith("Информация")) << boxes.value(0).toStdString();
    // No flat is deactivated, not even those updated without error, so all updates ran in one
    // commit that was rolled back.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM FLAT WHERE ACTIVE_NOT=1 AND ID IN (1020000108, 1030000109, 1030000110)")
                  .toInt(),
              0);
    // The list still shows all three flats, so no refresh removed rows after the failure.
    EXPECT_EQ(Ids(*view->ViewData()), kActiveFlats);
}

TEST_F(ObjectListsTest, WithdrawWithoutAnyRightOnlyWarns) {
    // Logged in as 102, the selected flat is one he has no edit right on, so the allowed count is
    // zero. The view warns without asking anything.
    Login(102);
    ViewSelectors().OwnerMode = 0;
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    SelectIds(*view->ViewData(), {1030000109});
    view->Withdraw();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(boxes, QStringList{"Внимание: У вас нет прав на выбранные объекты"});
}

TEST_F(ObjectListsTest, TransferRunsTheSyncStepsInOrderUntilTheFirstFailure) {
    const struct {
        // Steps are numbered 1 to 3. A step fails when its number equals failingStep, so 0 lets
        // all of them succeed.
        int failingStep; // 0: none
        QStringList steps;
        int errorBoxes;
    } cases[] = {
        {0, {"upload", "rights", "download"}, 0},
        {2, {"upload", "rights"}, 1},
        {1, {"upload"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingStep);
        QStringList steps;
        // A fresh service set, not a copy. Only the chooser and the three sync steps are defined
        // here.
        TObjectListServices s;
        s.ChooseRightsRecipient = [](QWidget*, DataClass) { return 103; };
        // Builds each step hook. It records the step's name, then returns false when its number is
        // the failing one. For failingStep 2: upload returns true, rights returns false, download
        // never runs, and one error box appears.
        auto step = [&steps, &c](const char* name, int number) {
            return [&steps, &c, name, number](QWidget*) {
                steps << name;
                return number != c.failingStep;
            };
        };
        s.RunUploadChanges = step("upload", 1);
        s.RunTransferRights = step("rights", 2);
        s.RunDownloadChanges = step("download", 3);
        SetObjectListServices(s);
        // Each case transfers the same flat, so the previous case's change record, target agent
        // and pending flag are cleared first.
        Sql("DELETE FROM CHANGE_RIGHT");
        Sql("UPDATE FLAT SET TO_AGENT_ID=0");
        RightsTransferPending = false;
        dialogs.clear();
        boxes.clear();
        auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
        // Reloads the list so it reflects the reset TO_AGENT_ID before the flat is selected.
        view->Refresh(1, true);
        SelectIds(*view->ViewData(), {1020000108});
        // The first answer goes to the transfer question and the second to the update question.
        answers = {1, 3};
        view->TransferRights();
        ASSERT_EQ(dialogs.size(), 2);
        EXPECT_EQ(dialogs[0].caption, "Передать права?");
        // The flat's client and his other records are opened to the receiver.
        EXPECT_TRUE(dialogs[0].text.startsWith("Передача прав на объекты.\r\nИз выбранных доступно 1 (из 1).\r\n"
                                               "Вместе с объектами производится открытие информации на  клиенты (1)"))
            << dialogs[0].text.toStdString();
        EXPECT_EQ(dialogs[1].caption, "Обновить данные?");
        EXPECT_EQ(dialogs[1].buttons, (QStringList{"Обновить данные", "Не сейчас"}));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(boxes.size(), c.errorBoxes);
        // The pending flag, the target agent and the change record are all in place even when a
        // sync step fails. They are written before the steps run.
        EXPECT_TRUE(RightsTransferPending);
        EXPECT_EQ(Scalar("SELECT TO_AGENT_ID FROM FLAT WHERE ID=1020000108").toInt(), 103);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CHANGE_RIGHT WHERE OBJECT_ID=1020000108 AND CHANGE_TYPE=1").toInt(), 1);
    }
    // Cleared so later tests start without a pending transfer.
    RightsTransferPending = false;
}

TEST_F(ObjectListsTest, TransferCancelledOrDeniedChangesNothing) {
    TObjectListServices s;
    int chooser = 0;
    s.ChooseRightsRecipient = [&chooser](QWidget*, DataClass) { return chooser; };
    SetObjectListServices(s);
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    SelectIds(*view->ViewData(), {1020000108});
    // The chooser returns 0, so no question is asked and nothing is written.
    view->TransferRights(); // no receiver chosen
    chooser = 103;
    // Declines the transfer question that the second call raises.
    answers = {2};
    view->TransferRights(); // the question answered with the second button
    denyOne(1020000108);
    // Copies the services again so the denied-rights hook from denyOne is kept, then sets a fixed
    // receiver of 103.
    s = ObjectListServices();
    s.ChooseRightsRecipient = [](QWidget*, DataClass) { return 103; };
    SetObjectListServices(s);
    view->TransferRights();
    // Only the second call reached the question. The third stops at the rights check with a
    // warning.
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_EQ(boxes, QStringList{"Внимание: У вас нет прав на выбранные объекты"});
    // None of the three calls left a change record.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CHANGE_RIGHT").toInt(), 0);
}

// Another agency's record is listed in multi-listing, but only the fields of its openness level
// show; the others stay empty.
TEST_F(ObjectListsTest, FieldsThatTheOtherAgencysLevelDoesNotDiscloseStayEmpty) {
    // A class-3 openness level of agency 2 that discloses only the field id listed.
    Sql("INSERT INTO PUBLIC_LEVEL (ID, DATA_CLASS, AGENCY_ID, FILIAL_ID, AGENT_ID, NAME, FIELD_IDS) "
        "VALUES (2010000009, 3, 2, 0, 201, 'Агент', '306')");
    Sql("UPDATE FLAT SET PUBLIC_LEVEL_MLS_ID=2010000009 WHERE ID=2010000105");
    // References are reloaded so the list sees the new level.
    ASSERT_TRUE(dm.ReloadReferences());
    // In this owner mode the list holds only the other agency's flat, as the next assertion
    // checks.
    ViewSelectors().OwnerMode = 3;
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    TViewData& data = *view->ViewData();
    ASSERT_EQ(Ids(data), QList<qint64>{2010000105});
    TViewFieldValues* row = data.GetNodeValues(data.FindRecordNode(2010000105));
    // Looks the column up by field name in the current row. Because row is captured by reference,
    // reassigning it below retargets the lambda.
    auto cell = [&](const char* field) { return row->Cell(data.Columns().IndexOf(field))->Text; };
    EXPECT_EQ(cell("AGENT_NAME"), "Кузнецов Д.О.");
    // Undisclosed fields hold a single space, not an empty string.
    EXPECT_EQ(cell("ADDRESS_STR"), " ");
    EXPECT_EQ(cell("NOTE_OBJECT"), " ");
    // The user's own agency shows the same record's fields whole.
    ViewSelectors().OwnerMode = 0;
    view->Refresh(1, false);
    // The row is fetched again after the refresh, because the refresh may rebuild the nodes.
    row = data.GetNodeValues(data.FindRecordNode(1020000108));
    EXPECT_NE(cell("ADDRESS_STR"), " ");
}

TEST_F(ObjectListsTest, MarkedRecordsHaveTheirRowColour) {
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    auto& data = static_cast<TViewDataObject&>(*view->ViewData());
    // Marks one flat with colour 255. RefreshRecord reloads only that row.
    ASSERT_TRUE(dm.SetObjectMarkColor(DC_FLAT, 255, 1030000109));
    EXPECT_TRUE(data.RefreshRecord(1030000109));
    // The list has a mark colour column to read from.
    EXPECT_GE(data.MarkColorIndex(), 0);
    EXPECT_EQ(data.GetRowColor(data.FindRecordNode(1030000109), 0), 255);
    // An unmarked flat reports -1, which means no own row colour.
    EXPECT_EQ(data.GetRowColor(data.FindRecordNode(1030000110), 0), -1);
}

TEST_F(ObjectListsTest, CollapsedCategoriesStayCollapsedAfterARefreshAndAReopening) {
    // Maps each top-level group node's id to its expanded state in the grid.
    auto expandedGroups = [](TfmViewContact& view) {
        QMap<qint64, bool> states;
        for (const auto& node : view.ViewData()->Model()->TopNodes())
            if (node->Values.IsGroup)
                states[node->Values.Id] = view.DataGrid()->isExpanded(view.ViewData()->Model()->IndexOf(node.get()));
        return states;
    };
    auto* view = Show<TfmViewContact>(DC_CONTACT, 6);
    QMap<qint64, bool> states = expandedGroups(*view);
    ASSERT_GE(states.size(), 3);
    for (bool expanded : states)
        EXPECT_FALSE(expanded) << "a category without a stored state is collapsed";
    TViewModel* model = view->ViewData()->Model();
    const auto& top = model->TopNodes();
    // The first category ends expanded. The second is expanded then collapsed, so a "False" state
    // is stored for it while one category stays expanded.
    view->DataGrid()->expand(model->IndexOf(top[0].get()));
    view->DataGrid()->expand(model->IndexOf(top[1].get()));
    view->DataGrid()->collapse(model->IndexOf(top[1].get()));
    const QMap<qint64, bool> set = expandedGroups(*view);
    EXPECT_EQ(std::count(set.begin(), set.end(), true), 1);
    view->Refresh(6, true);
    EXPECT_EQ(expandedGroups(*view), set);
    // The state is stored per user and category id in DBUSER_CONFIG as text.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VAL FROM DBUSER_CONFIG WHERE DBUSER_ID=101 AND "
                                    "SECTION='CONTACT_EXPAND_STATE' AND PARAM='%1'")
                         .arg(top[1]->Values.Id))
                  .toString(),
              "False");

    // The next start: a new connection and a new window.
    QPointer<TfmViewContact> closed(view);
    view->close();
    // Processes the deferred delete, so the old window is gone before the new one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Reopening the connection makes the new window read the states from the database rather than
    // from memory.
    dm.Database.detach();
    ASSERT_TRUE(dm.OpenDatabase());
    auto* again = Show<TfmViewContact>(DC_CONTACT, 6);
    ASSERT_TRUE(closed.isNull());
    EXPECT_EQ(expandedGroups(*again), set);
}

TEST_F(ObjectListsTest, MapShowsTheSelectedOffersAsData) {
    QStringList shown;
    TObjectListServices s;
    // The fake records the caption, the zoom and the objects' JSON in that order.
    s.ShowOnMap = [&shown](QWidget*, const QString& caption, const QString&, int zoom, const QString& objects) {
        shown << caption << QString::number(zoom) << objects;
    };
    SetObjectListServices(s);
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    // With nothing selected the map hook is never called.
    view->ShowOnMap(); // nothing selected
    EXPECT_TRUE(shown.isEmpty());
    SelectIds(*view->ViewData(), {1020000108, 1030000109});
    view->ShowOnMap();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], "Объекты на карте");
    EXPECT_EQ(shown[1], "10");
    const QJsonArray objects = QJsonDocument::fromJson(shown[2].toUtf8()).array();
    ASSERT_EQ(objects.size(), 2) << shown[2].toStdString();
    // At least one of the two offers carries coordinates; the other may lack them.
    EXPECT_TRUE(objects[0].toObject().contains("coordinates") || objects[1].toObject().contains("coordinates"));
    // Demands have no map.
    EXPECT_EQ(Show<TfmViewEstate>(DC_FLAT_DEMAND, 1)->MapAction(), nullptr);
}

TEST_F(ObjectListsTest, CompanyFilterFiltersByBusinessTypeWithItsSubtypes) {
    // Gives one company type 2255 with its subtype 2256, so the filter should match only that
    // company.
    Sql("UPDATE COMPANY SET BUSINESS_TYPE_IDS='2255', BUSINESS_SUBTYPE_IDS='2256' WHERE ID=1020000101");
    auto* view = Show<TfmViewCompany>(DC_COMPANY, 8);
    ASSERT_EQ(view->ViewData()->RowCount(), 4);
    TFilterValueList& conditions = view->ViewData()->Filter()->Values;
    {
        TfmFilterCompany filter(view, &conditions, DC_COMPANY, 8, 0);
        filter.show();
        QAbstractItemModel* types = filter.tvBUSINESS_TYPE_IDS->model();
        QAbstractItemModel* subtypes = filter.tvBUSINESS_SUBTYPE_IDS->model();
        // The subtype tree stays empty until a type is ticked.
        EXPECT_EQ(subtypes->rowCount(), 0) << "no type ticked: no sub-types";
        EXPECT_GE(types->rowCount(), 3);
        // A tick as the tree's delegate makes it on a click.
        auto* typeTree = qobject_cast<TTreeViewParam*>(filter.Items().ItemByControl(filter.tvBUSINESS_TYPE_IDS)->Control1);
        ASSERT_NE(typeTree, nullptr);
        // Ticking a type fills the subtype tree with that type's subtypes only.
        typeTree->SetChecked(true, 2255); // "Торговля"
        auto* subtypeTree =
            qobject_cast<TTreeViewParam*>(filter.Items().ItemByControl(filter.tvBUSINESS_SUBTYPE_IDS)->Control1);
        EXPECT_EQ(subtypeTree->Model()->NodeCount(), 2);
        EXPECT_NE(subtypeTree->FindNode(2256), nullptr); // "Магазин"
        EXPECT_NE(subtypeTree->FindNode(2257), nullptr); // "Павильон"
        EXPECT_EQ(subtypeTree->FindNode(2259), nullptr); // "Кафе" of another type
        // OK writes the ticked ids into conditions, which point at the view's own filter values.
        filter.findChild<QPushButton*>("btOK")->click();
        EXPECT_EQ(filter.result(), QDialog::Accepted);
    }
    // The refresh applies the filter, leaving only the updated company.
    view->Refresh(8, false);
    EXPECT_EQ(Ids(*view->ViewData()), QList<qint64>{1020000101});
    // Opened again, the dialog shows the ticked type with its sub-types.
    TfmFilterCompany again(view, &conditions, DC_COMPANY, 8, 0);
    again.show();
    EXPECT_EQ(qobject_cast<TTreeViewParam*>(again.Items().ItemByControl(again.tvBUSINESS_SUBTYPE_IDS)->Control1)
                  ->Model()
                  ->NodeCount(),
              2);
    // Clear followed by OK empties the conditions, so all four companies return.
    again.findChild<QPushButton*>("btClear")->click();
    again.findChild<QPushButton*>("btOK")->click();
    view->Refresh(8, false);
    EXPECT_EQ(view->ViewData()->RowCount(), 4);
}

// The estate list in the main window's panel; the picture goes to DV_SCREENSHOT when set.
TEST_F(ObjectListsTest, EstateListPaintsInTheMainWindow) {
    // Gives one row a mark colour, so the picture shows a coloured row.
    ASSERT_TRUE(dm.SetObjectMarkColor(DC_FLAT, 0x80FFFF, 1030000109));
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    QCoreApplication::processEvents();
    const QImage picture = main.window.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(view->isVisible());
    // The main window's count label shows the three active flats.
    EXPECT_EQ(main.laRecordCount->text(), "3");
    // The picture is saved only when the variable is set.
    if (const QByteArray path = qgetenv("DV_SCREENSHOT"); !path.isEmpty())
        picture.save(QString::fromLocal8Bit(path));
}

namespace {

// A minimal edit form that reports the id it was made for, so the window manager can register and
// later close it.
class FakeEdit : public TEditFormBase {
public:
    FakeEdit(TFormManager& m, DataClass dc, qint64 id) : TEditFormBase(&m, dc, nullptr), m_id(id) {}
    qint64 ObjectId() const override { return m_id; }

private:
    qint64 m_id;
};

} // namespace

// Create and open go through the window manager; a record the user may not edit opens as a card.
TEST_F(ObjectListsTest, CreateAndOpenGoThroughTheWindowManager) {
    QStringList opened;
    TFormFactories f = FormFactories();
    f.CreateEditForm = [&opened](TFormManager& m, DataClass dc, bool, DataClass, qint64, qint64 id) -> TEditFormBase* {
        opened << QStringLiteral("edit %1/%2").arg(dc).arg(id);
        // The edit factory returns a live form, while the card factory below returns nullptr.
        return new FakeEdit(m, dc, id);
    };
    f.CreateCardForm = [&opened](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
        opened << QStringLiteral("card %1/%2").arg(dc).arg(id);
        return nullptr;
    };
    SetFormFactories(f);
    // User 102 may edit 1020000108 but not 1030000109, so the first opens for editing and the
    // second as a card.
    Login(102);
    auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
    // A new record reaches the factory with id 0.
    view->NewRecord();
    SelectIds(*view->ViewData(), {1020000108});
    view->OpenRecord();
    SelectIds(*view->ViewData(), {1030000109});
    view->OpenRecord();
    EXPECT_EQ(opened, (QStringList{"edit 3/0", "edit 3/1020000108", "card 3/1030000109"}));
    // Closes the edit forms opened here so they do not stay open into later tests.
    for (TDVForm* form : manager->Forms())
        if (form != view)
            form->close();
}

// The in-view filter comes from its factory only while the user's setting shows it.
TEST_F(ObjectListsTest, InViewFilterOnlyWithTheUsersSetting) {
    // A stub whose Show reports success and whose other hooks do nothing.
    class Quick : public TInViewFilterBase {
    public:
        bool Show(QWidget*, TFilterValueList&, quint8, quint8, int) override { return true; }
        void Close() override {}
        void SetOnApplied(std::function<void()>) override {}
    };
    TObjectListServices services = ObjectListServices();
    services.CreateEstateInViewFilter = [] { return std::make_unique<Quick>(); };
    SetObjectListServices(services);
    for (const bool on : {true, false}) {
        UserSettings().ShowInViewFilter = on;
        // Each pass opens a view of a different data class.
        auto* view = Show<TfmViewEstate>(on ? DC_FLAT : DC_HOUSE, 1);
        // The view asks the factory for a filter only when the setting is on.
        EXPECT_EQ(view->InViewFilter() != nullptr, on);
        view->UpdateInViewFilter();
        EXPECT_EQ(view->FilterPanel()->isVisible(), on);
    }
    // Set back to true for the tests that follow.
    UserSettings().ShowInViewFilter = true;
}
