#include "ObjectListsFixture.h"

#include "framework/objects/ViewContact.h"
#include "framework/objects/ViewEstate.h"
#include "framework/list/ViewFormToolbar.h"

#include "firebird/DataSet.h"

#include <QMenu>

using namespace objtest;

namespace {

const QStringList kSections = {"ACTIVE_NOT=0", "ACTIVE_SALE=1", "ACTIVE_RENT=1", "ACTIVE_NOT=1"};

// The rows of the owner mode, in the plain table.
QString ownerCondition(int mode) {
    const TCurrentUser& u = CurrentUser();
    switch (mode) {
    case 0:
        return QStringLiteral("AGENCY_ID=%1").arg(u.AgencyId);
    case 1:
        return QStringLiteral("FILIAL_ID=%1").arg(u.FilialId);
    case 2:
        return QStringLiteral("AGENT_ID=%1").arg(u.Id);
    default:
        return QStringLiteral("AGENCY_ID<>%1").arg(u.AgencyId);
    }
}

} // namespace

// Every estate list in every section and owner mode lists exactly the rows of its table that
// match, the records without a client, mark or message among them (the joins are left joins),
// and runs with a search without an ambiguous name.
TEST_F(ObjectListsTest, EstateListsListEveryMatchingRecordInEverySectionAndOwnerMode) {
    for (DataClass dc = 1; dc <= 10; ++dc) {
        const QString table = DataClassToTableName(dc);
        for (int section = 1; section <= 4; ++section) {
            for (int mode = 0; mode <= 3; ++mode) {
                SCOPED_TRACE(QStringLiteral("%1 section %2 mode %3").arg(table).arg(section).arg(mode).toStdString());
                ViewSelectors().OwnerMode = mode;
                auto* view = Show<TfmViewEstate>(dc, section);
                ASSERT_NE(view, nullptr);
                TViewData& data = *view->ViewData();
                view->Refresh(section, false);
                ASSERT_FALSE(data.Failed());
                const QString where = kSections[section - 1] + QStringLiteral(" AND ") + ownerCondition(mode);
                EXPECT_EQ(Ids(data), SqlIds(QStringLiteral("SELECT ID FROM %1 WHERE %2").arg(table, where)));
                data.Search(QStringLiteral("Демо"));
                ASSERT_FALSE(data.Failed());
                EXPECT_EQ(Ids(data), SqlIds(QStringLiteral("SELECT ID FROM %1 WHERE %2 AND ID IN "
                                                           "(SELECT ID FROM SEARCH_CONTEXT_%1('Демо'))")
                                                .arg(table, where)));
                data.Search(QString());
            }
        }
    }
    // The demo has records without a client, mark or message in every kind.
    EXPECT_GT(Scalar("SELECT COUNT(*) FROM FLAT f WHERE NOT EXISTS (SELECT 1 FROM OBJECT_CONTACT c WHERE "
                     "c.DATA_CLASS=3 AND c.OBJECT_ID=f.ID) AND NOT EXISTS (SELECT 1 FROM OBJECT_MARK m WHERE "
                     "m.DATA_CLASS=3 AND m.OBJECT_ID=f.ID)")
                  .toInt(),
              0);
}

TEST_F(ObjectListsTest, ContactAndCompanyListsOpenInEveryOwnerMode) {
    for (int mode = 0; mode <= 3; ++mode) {
        ViewSelectors().OwnerMode = mode;
        for (int sub : {6, 7, 9}) {
            SCOPED_TRACE(QStringLiteral("contacts %1 mode %2").arg(sub).arg(mode).toStdString());
            auto* view = Show<TfmViewContact>(DC_CONTACT, sub);
            ASSERT_NE(view, nullptr);
            view->Refresh(sub, false);
            ASSERT_FALSE(view->ViewData()->Failed());
            view->ViewData()->Search(QStringLiteral("Орлов"));
            EXPECT_FALSE(view->ViewData()->Failed());
            view->ViewData()->Search(QStringLiteral("+7 913 501"));
            EXPECT_FALSE(view->ViewData()->Failed());
            view->ViewData()->Search(QString());
        }
        SCOPED_TRACE(QStringLiteral("companies mode %1").arg(mode).toStdString());
        auto* companies = Show<TfmViewCompany>(DC_COMPANY, 8);
        ASSERT_NE(companies, nullptr);
        companies->Refresh(8, false);
        ASSERT_FALSE(companies->ViewData()->Failed());
        if (mode == 0 || mode == 3) {
            EXPECT_EQ(Ids(*companies->ViewData()), SqlIds("SELECT ID FROM COMPANY"));
        }
        companies->ViewData()->Search(QStringLiteral("+7 (913) 501-11-11"));
        EXPECT_FALSE(companies->ViewData()->Failed());
        companies->ViewData()->Search(QString());
    }
    // The boss sees every client in the list by company.
    ViewSelectors().OwnerMode = 0;
    auto* contacts = Show<TfmViewContact>(DC_CONTACT, 7);
    EXPECT_EQ(Ids(*contacts->ViewData()), SqlIds("SELECT ID FROM CONTACT"));
}

TEST_F(ObjectListsTest, ContactConditionsFollowTheUserAndTheOwnerMode) {
    const struct {
        int user, mode, sub;
        QString where;
    } cases[] = {
        {101, 0, 9, "(2=2)"}, // the boss: no condition of his own
        {101, 0, 6, ""},
        {102, 0, 7, "(AGENT_ID=102 OR aa.detail_id=102) and (1=1)"},
        {103, 0, 9, "(FILIAL_ID=11 OR aa.detail_id=103) and (2=2)"},
        {102, 1, 6, "(FILIAL_ID=0 AND (AGENT_ID=102 OR aa.detail_id=102))"},
        {103, 1, 6, "(FILIAL_ID=11)"},
        {102, 2, 7, "(AGENT_ID=102) and (1=1)"},
        {102, 3, 9, "(AGENCY_ID<>1) and (2=2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where.toStdString());
        Login(c.user);
        ViewSelectors().OwnerMode = c.mode;
        auto* view = Show<TfmViewContact>(DC_CONTACT, c.sub);
        view->Refresh(c.sub, false);
        EXPECT_FALSE(view->ViewData()->Failed());
        EXPECT_EQ(view->ViewData()->WhereText(), c.where);
        view->close();
    }
}

TEST_F(ObjectListsTest, SwitchingContactSubClassesReloadsTheList) {
    auto* view = Show<TfmViewContact>(DC_CONTACT, 7);
    const QList<qint64> all = Ids(*view->ViewData());
    view->Refresh(9, false);
    const QList<qint64> active = Ids(*view->ViewData());
    // Захарова has no category: listed by company, not among the active clients.
    EXPECT_TRUE(all.contains(1020000105));
    EXPECT_FALSE(active.contains(1020000105));
    EXPECT_EQ(active, SqlIds("SELECT DISTINCT CONTACT_ID FROM CONTACT_CATEGORY WHERE CATEGORY_ID IN (1,2,3,4)"));
    view->Refresh(0, false); // 0 is the active clients
    EXPECT_EQ(Ids(*view->ViewData()), active);
    view->Refresh(7, false);
    EXPECT_EQ(Ids(*view->ViewData()), all);
}

TEST_F(ObjectListsTest, PhoneSearchFindsThroughCompaniesAndTextsWithLettersSearchTextOnly) {
    const struct {
        DataClass dc;
        int sub;
        QString text;
        bool phone;
        QList<qint64> ids;
    } cases[] = {
        // Ромашка's phone: its two clients.
        {DC_CONTACT, 7, "+7 (912) 345-67-89", true, {1020000102, 1020000105}},
        {DC_CONTACT, 7, "8 913 501-11-11", true, {1020000102}},
        // Орлов's mobile: his company.
        {DC_COMPANY, 8, "+7 (913) 501-11-11", true, {1020000101}},
        {DC_CONTACT, 7, "Орлов", false, {1020000102}},
        {DC_CONTACT, 7, "912 Орлов", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto* view = Show<TViewFormObject>(c.dc, c.sub);
        auto& data = static_cast<TViewDataObject&>(*view->ViewData());
        data.Search(c.text);
        ASSERT_FALSE(data.Failed());
        EXPECT_EQ(Ids(data), c.ids);
        EXPECT_EQ(data.SearchSelect().contains("UNION"), c.phone);
        // The digits are bound, never written into the statement.
        EXPECT_FALSE(data.SearchSelect().contains("912")) << data.SearchSelect().toStdString();
        data.Search(QString());
    }
}

// The search procedures take 255 characters of Windows-1251: a longer text or one with a
// character the code page lacks is searched for as far as they can take it; a search that
// fails all the same shows no row of the search before, "0" and one box.
TEST_F(ObjectListsTest, SearchTextsFitTheProceduresAndAFailedSearchEmptiesTheList) {
    // Every insert of search hits fails while this attachment's flag is set.
    // Made on the lists' own connection, so that its cached metadata has it.
    fb::Query(dm.DBUpdateTransaction,
              QStringLiteral("CREATE TRIGGER TMP_SEARCH_IDS_FAIL FOR TMP_SEARCH_IDS BEFORE INSERT AS BEGIN "
                             "IF (RDB$GET_CONTEXT('USER_SESSION', 'FAIL_SEARCH') = '1') THEN NEW.ID = 1 / 0; END"))
        .execute();
    dm.DBUpdateTransaction.commit();
    auto failSearches = [this](bool on) {
        fb::Query q(dm.DBUpdateTransaction,
                    QStringLiteral("SELECT RDB$SET_CONTEXT('USER_SESSION', 'FAIL_SEARCH', '%1') FROM RDB$DATABASE")
                        .arg(on ? 1 : 0));
        q.open();
        ASSERT_TRUE(q.next()); // the context is set as the row is fetched
    };
    const struct {
        DataClass dc;
        int sub;
        QString text; // finds something
    } cases[] = {
        {DC_FLAT, 1, QStringLiteral("Ленина")},
        {DC_FLAT_DEMAND, 1, QStringLiteral("Демо")},
        {DC_CONTACT, 7, QStringLiteral("Орлов")},
    };
    for (const auto& c : cases) {
        const QString table = DataClassToTableName(c.dc);
        SCOPED_TRACE(table.toStdString());
        auto* view = Show<TViewFormToolbar>(c.dc, c.sub);
        ASSERT_NE(view, nullptr);
        TViewData& data = *view->ViewData();
        view->Refresh(c.sub, false);
        const QList<qint64> listed = Ids(data);
        // The procedure's hits among the list's rows.
        auto hits = [&](const QString& text) {
            QList<qint64> ids;
            for (qint64 id : SqlIds(QStringLiteral("SELECT ID FROM SEARCH_CONTEXT_%1('%2')").arg(table, text)))
                if (listed.contains(id))
                    ids << id;
            return ids;
        };
        const QList<qint64> found = hits(c.text);
        ASSERT_FALSE(found.isEmpty());
        boxes.clear();
        view->RunSearch(c.text + QStringLiteral(" 😀"));
        EXPECT_FALSE(data.Failed());
        EXPECT_EQ(Ids(data), hits(c.text + u' '));
        view->RunSearch(QString(300, u'я'));
        EXPECT_FALSE(data.Failed());
        EXPECT_EQ(Ids(data), hits(QString(255, u'я')));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

        view->RunSearch(c.text);
        ASSERT_EQ(Ids(data), found);
        ASSERT_TRUE(main.laRecordCount->text().startsWith(QString::number(found.size())));
        // Another text with hits, whose inserts fail.
        ASSERT_FALSE(hits(c.text.toUpper()).isEmpty());
        failSearches(true);
        view->RunSearch(c.text.toUpper());
        failSearches(false);
        EXPECT_TRUE(data.Failed());
        EXPECT_EQ(data.RowCount(), 0);
        EXPECT_EQ(data.Model()->rowCount(), 0);
        EXPECT_EQ(main.laRecordCount->text(), QStringLiteral("0"));
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Ошибка: В ходе выполнения операции произошла ошибка")});
        view->RunSearch(QString());
        EXPECT_FALSE(data.Failed());
    }
}

// Each list fills the search table in its own read transaction, so one list's search does not
// change the hits of another on the same connection.
TEST_F(ObjectListsTest, TwoListsOnOneConnectionKeepTheirOwnSearchHits) {
    TfmViewContact first(manager.get(), main.pnMain, nullptr, nullptr, nullptr);
    TfmViewContact second(manager.get(), main.pnMain, nullptr, nullptr, nullptr);
    first.Refresh(7, false);
    second.Refresh(7, false);
    first.ViewData()->Search(QStringLiteral("Орлов"));
    second.ViewData()->Search(QStringLiteral("Белова"));
    first.Refresh(7, true);
    EXPECT_EQ(Ids(*first.ViewData()), QList<qint64>{1020000102});
    EXPECT_EQ(Ids(*second.ViewData()), QList<qint64>{1020000103});
    // A re-read row of a searching list still matches its own search.
    EXPECT_TRUE(first.ViewData()->RefreshRecord(1020000102));
    EXPECT_FALSE(first.ViewData()->RefreshRecord(1020000103));
}

TEST_F(ObjectListsTest, OwnerModeThreeLeavesTheOwnItemsOutOfThePopup) {
    for (int mode = 0; mode <= 3; ++mode) {
        ViewSelectors().OwnerMode = mode;
        auto* view = Show<TfmViewEstate>(DC_FLAT, 1);
        emit view->PopupMenu()->aboutToShow();
        for (QAction* item : {view->NewAction(), view->OpenItem(), view->WithdrawItem(), view->TransferItem()}) {
            EXPECT_EQ(item->isVisible(), mode != 3) << item->text().toStdString() << " mode " << mode;
            EXPECT_EQ(item->isEnabled(), mode != 3) << item->text().toStdString() << " mode " << mode;
        }
    }
}

TEST_F(ObjectListsTest, CommandItemsOfEachKind) {
    const struct {
        DataClass dc;
        int sub;
        QStringList popup;
        QStringList toolbar;
    } cases[] = {
        {DC_FLAT,
         1,
         {"Создать", "Открыть", "Карточка", "На карте", "Снять предложение", "Передать права на объекты",
          "Выделить цветом", "Добавить сообщение"},
         {"Создать", "Колонки", "Карточка", "На карте"}},
        {DC_FLAT_DEMAND,
         1,
         {"Создать", "Открыть", "Карточка", "Снять заявку", "Передать права на заявки", "Выделить цветом",
          "Добавить сообщение"},
         {"Создать", "Колонки", "Карточка"}},
        {DC_CONTACT,
         9,
         {"Создать", "Открыть", "Карточка", "Передать права на клиентов", "Выделить цветом", "Добавить сообщение"},
         {"Создать", "Колонки", "Карточка"}},
        {DC_COMPANY,
         8,
         {"Создать", "Открыть", "Карточка", "Передать права на организации", "Выделить цветом",
          "Добавить сообщение"},
         {"Создать", "Колонки", "Фильтр", "Карточка"}},
    };
    for (const auto& c : cases) {
        auto* view = Show<TViewFormObject>(c.dc, c.sub);
        QStringList popup, toolbar;
        for (QAction* a : view->PopupMenu()->actions())
            popup << a->text();
        for (QAction* a : view->ButtonsBar()->actions())
            toolbar << a->text();
        EXPECT_EQ(popup, c.popup);
        EXPECT_EQ(toolbar, c.toolbar);
    }
    // Without a registered filter dialog an estate list has no "Фильтр"; with one it has.
    TObjectListServices services = ObjectListServices();
    services.EstateFilterDialog = [](DataClass dc) -> TFilterFormClass {
        if (dc != DC_HOUSE)
            return {};
        return [](QWidget*, TFilterValueList&, quint8, quint8, int) { return std::unique_ptr<QDialog>(); };
    };
    SetObjectListServices(services);
    auto* houses = Show<TfmViewEstate>(DC_HOUSE, 1);
    EXPECT_NE(houses->ButtonsBar()->findChild<QAction*>("FilterButton"), nullptr);
}

TEST_F(ObjectListsTest, EstateQueryReadsTheViewOfItsClassWithLeftJoins) {
    const QString q = TfmViewEstate::BuildQuery(DC_LAND_DEMAND);
    EXPECT_TRUE(q.contains(" FROM V_LAND_DEMAND m LEFT JOIN GET_OBJECT_CONTACT_NOTE(:DATA_CLASS, m.ID, :DBUSER_ID"));
    EXPECT_EQ(q.count("LEFT JOIN"), 3);
    auto* view = Show<TfmViewEstate>(DC_LAND_DEMAND, 1);
    EXPECT_EQ(view->DataQuery()->param("DATA_CLASS").toInt(), 10);
    EXPECT_EQ(view->ViewData()->RowLimit(), 500);
}
