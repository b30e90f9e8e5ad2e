/*
 * Checks the private-advert list views built on the record-list fixture: their base condition,
 * order and row limit, phone search, report actions, map export, card opening, popup items and
 * quick filter creation. The fixture registers the advert lists and replaces the report and
 * map-display services with recorders. It also saves the view selectors and user settings that
 * tests change, and restores them in TearDown. ShowOwn writes the processed mode and advert type
 * into the shared selectors before showing a view, and then refreshes that view for the sub-class.
 */
#include "../objects/ObjectListsFixture.h"

#include "core/data/References.h"
#include "firebird/DataSet.h"
#include "framework/adverts/FilterOwn.h"
#include "framework/adverts/InViewFilterOwn.h"
#include "framework/adverts/ViewOwn.h"
#include "framework/choice/DefaultStringEdit.h"
#include "framework/objects/ObjectServices.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace objtest;

namespace {

const DataClass kListKinds[] = {DC_OWN_COMMERCE, DC_OWN_FLAT, DC_OWN_HOUSE, DC_OWN_GARAGE, DC_OWN_LAND};
const int kListSubClasses[] = {0, 11, 12, 14, 15};

// One recorded report call: advert kind, report type, advert id and the text entered with it.
struct Mark {
    DataClass dc;
    int type;
    qint64 id;
    QString text;
};

// The advert lists registered beside the record lists; the reports and the map recorded.
class AdvertListsTest : public ObjectListsTest {
protected:
    // Services are built fresh, so only the two recorders are set here. The selectors and settings
    // are saved after the base SetUp, in the state the tests start from.
    void SetUp() override {
        ObjectListsTest::SetUp();
        RegisterOwnLists();
        TObjectListServices services;
        services.RunSendOwnAdvertMark = [this](QWidget*, DataClass dc, int type, qint64 id, const QString& text) {
            marks.append({dc, type, id, text});
            return true;
        };
        services.ShowOnMap = [this](QWidget*, const QString& caption, const QString&, int zoom, const QString& json) {
            maps << QStringLiteral("%1 zoom %2").arg(caption).arg(zoom);
            mapJson = json;
        };
        SetObjectListServices(services);
        savedSelectors = ViewSelectors();
        savedUser = UserSettings();
    }
    // The base TearDown closes its views before the shared selectors and user settings are
    // restored.
    void TearDown() override {
        ObjectListsTest::TearDown();
        ViewSelectors() = savedSelectors;
        UserSettings() = savedUser;
    }

    // The view takes the mode and type from ViewSelectors. Refresh is then called with the
    // sub-class so the list reloads on it. Returns nullptr when Show fails.
    TfmViewOwn* ShowOwn(DataClass dc, int subClass, int mode, int type) {
        ViewSelectors().ProcessedMode = mode;
        ViewSelectors().AdvertType = type;
        auto* view = Show<TfmViewOwn>(dc, subClass);
        if (view)
            view->Refresh(subClass, true);
        return view;
    }
    // Unlike a sorted helper, this keeps the query's row order, so the list's ordering can be
    // compared.
    QList<qint64> SqlIdsInOrder(const QString& sql) {
        QList<qint64> ids;
        fb::Transaction tr(tdb.db());
        fb::Query q(tr, sql);
        q.open();
        while (q.next())
            ids << q.field(0).asInt64();
        return ids;
    }
    // Makes the advert's row current and the only one selected; the report and map actions act on
    // this row.
    static void Focus(TViewData& data, qint64 id) {
        QTreeView* grid = data.Grid();
        const QModelIndex index = data.Model()->IndexOf(data.FindRecordNode(id));
        grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }

    QList<Mark> marks;
    QStringList maps;
    QString mapJson;
    TViewSelectors savedSelectors;
    TUserSettings savedUser;
    TScopedObjectListServices scopedObjectListServices;
};

} // namespace

// The WHERE joins the deal's operation codes, a stage test by mode (0 gives STAGE=0, 1 gives 1, 3
// and 4, 2 gives STAGE=2) and ADVERT_TYPE. Sub 0 adds no operation. For example, sub 12, mode 1
// and type 2 gives the first row.
TEST_F(AdvertListsTest, BaseConditionByDealModeAndType) {
    const struct {
        int sub, mode, type;
        const char* where;
    } cases[] = {
        {12, 1, 2, "OPERATION_ID IN (2,6) and STAGE in (1,3,4) and ADVERT_TYPE=2"},
        {11, 0, 0, "OPERATION_ID IN(1,3) and STAGE=0 and ADVERT_TYPE=0"},
        {14, 2, 1, "OPERATION_ID=4 and STAGE=2 and ADVERT_TYPE=1"},
        {15, 1, 0, "OPERATION_ID=5 and STAGE in (1,3,4) and ADVERT_TYPE=0"},
        {0, 2, 2, "STAGE=2 and ADVERT_TYPE=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        TfmViewOwn* view = ShowOwn(DC_OWN_FLAT, c.sub, c.mode, c.type);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->ViewData()->WhereText(), QString::fromUtf8(c.where));
    }
}

// Each kind, deal, mode and type runs its select, newest first, with the row limit, and shows
// exactly the adverts of its condition.
TEST_F(AdvertListsTest, EveryListRunsNewestFirst) {
    // 5 kinds times 5 subs times 3 modes times 3 types gives 225 lists. Each must show exactly the
    // ids of its own WHERE, newest first. The reference query has no row limit, so equality also
    // needs each list to fit within the 500 rows.
    int nonEmpty = 0;
    for (const DataClass dc : kListKinds) {
        const QString table = DataClassToTableName(dc);
        for (const int sub : kListSubClasses)
            for (int mode = 0; mode < 3; ++mode)
                for (int type = 0; type < 3; ++type) {
                    SCOPED_TRACE(QStringLiteral("%1 sub %2 mode %3 type %4").arg(table).arg(sub).arg(mode).arg(type)
                                     .toStdString());
                    TfmViewOwn* view = ShowOwn(dc, sub, mode, type);
                    ASSERT_NE(view, nullptr);
                    const QString sql = view->DataQuery()->sql();
                    EXPECT_TRUE(sql.contains(QStringLiteral("ORDER BY REG_DT DESC ROWS 1 TO 500"))) << sql.toStdString();
                    const TViewData& data = *view->ViewData();
                    // "Every deal" shows the default columns too.
                    EXPECT_GT(view->ViewData()->Model()->columnCount({}), 0);
                    QList<qint64> shown;
                    for (int i = 0; i < data.RowCount(); ++i)
                        shown << data.Row(i).Id;
                    const QList<qint64> newestFirst =
                        SqlIdsInOrder(QStringLiteral("SELECT ID FROM %1 WHERE %2 ORDER BY REG_DT DESC")
                                          .arg(table, data.WhereText()));
                    EXPECT_EQ(shown, newestFirst);
                    nonEmpty += shown.isEmpty() ? 0 : 1;
                }
    }
    // The demo has adverts of every kind, deal, stage group and type.
    EXPECT_EQ(nonEmpty, 5 * 5 * 3 * 3);
}

TEST_F(AdvertListsTest, PhoneTypedWithPlusSevenAndBracketsFindsItsAdvert) {
    const QString digits = Scalar("SELECT FIRST 1 PHONE FROM OBJECT_PHONE_RAW WHERE DATA_CLASS=23 AND "
                                  "OBJECT_ID=2300001 ORDER BY PHONE")
                               .toString();
    // The stored phone is 10 digits. Typed digits abcdefghij become "+7 (abc) def-gh-ij", so the
    // search must strip the prefix and punctuation. The result must narrow the list and still
    // include the advert.
    ASSERT_EQ(digits.size(), 10) << digits.toStdString();
    const QString typed = QStringLiteral("+7 (%1) %2-%3-%4")
                              .arg(digits.mid(0, 3), digits.mid(3, 3), digits.mid(6, 2), digits.mid(8, 2));
    TfmViewOwn* view = ShowOwn(DC_OWN_FLAT, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    const int all = view->ViewData()->RowCount();
    view->RunSearch(typed);
    const QList<qint64> found = Ids(*view->ViewData());
    EXPECT_TRUE(found.contains(2300001)) << typed.toStdString();
    EXPECT_LT(found.size(), all);
    // An empty search brings the full list back before the view closes.
    view->RunSearch(QString());
}

TEST_F(AdvertListsTest, ReportsGoToTheServiceForTheFocusedAdvert) {
    TfmViewOwn* view = ShowOwn(DC_OWN_FLAT, 11, 0, 0);
    ASSERT_NE(view, nullptr);
    TViewData& data = *view->ViewData();
    // No row focused: nothing.
    data.Grid()->selectionModel()->clear();
    data.Grid()->setCurrentIndex({});
    view->SoldItem()->trigger();
    view->AgencyItem()->trigger();
    view->MapAction()->trigger();
    EXPECT_TRUE(marks.isEmpty());
    EXPECT_TRUE(maps.isEmpty());

    Focus(data, 2300001);
    // "Sold" sends report type 1 with an empty text for the focused advert.
    view->SoldItem()->trigger();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].dc, DC_OWN_FLAT);
    EXPECT_EQ(marks[0].type, 1);
    EXPECT_EQ(marks[0].id, 2300001);
    EXPECT_TRUE(marks[0].text.isEmpty());

    // The modal name dialog runs its own event loop. A zero-delay timer queued before the trigger
    // runs inside that loop, fills the first field and presses OK or Cancel. Cancel sends nothing;
    // OK sends type 2 with the name.
    auto answer = [](const QString& name, bool ok) {
        QTimer::singleShot(0, [name, ok] {
            auto* dialog = qobject_cast<TfmDefaultStringEdit*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Наименование агентства"));
            EXPECT_EQ(dialog->laHeader->text(),
                      QStringLiteral("Введите наименование агентства, чей телефон указан в объявлении."));
            qobject_cast<QLineEdit*>(dialog->Fields().GetItem(0)->Control())->setText(name);
            (ok ? dialog->btOK : dialog->btCancel)->click();
        });
    };
    answer(QStringLiteral("Квартал"), false);
    view->AgencyItem()->trigger();
    EXPECT_EQ(marks.size(), 1);
    answer(QStringLiteral("Квартал"), true);
    view->AgencyItem()->trigger();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[1].type, 2);
    EXPECT_EQ(marks[1].id, 2300001);
    EXPECT_EQ(marks[1].text, QStringLiteral("Квартал"));
}

TEST_F(AdvertListsTest, MapGetsTheSelectedAdvertsAsJson) {
    // An address with a quote in it reaches the map as it is.
    Sql("UPDATE OWN_FLAT SET LATITUDE=0, LONGITUDE=0, STREET_ID=0, STREET_NAME='ул. Д''Артаньяна' "
        "WHERE ID=2300010");
    TfmViewOwn* view = ShowOwn(DC_OWN_FLAT, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->ViewData()->FindRecordNode(2300010));
    SelectIds(*view->ViewData(), {2300001, 2300010});
    view->MapAction()->trigger();
    // Two selected adverts give one map call with zoom 10 and two objects in the JSON array.
    ASSERT_EQ(maps, QStringList{QStringLiteral("Объекты на карте zoom 10")}) << boxes.join(u'\n').toStdString();
    const QJsonArray objects = QJsonDocument::fromJson(mapJson.toUtf8()).array();
    ASSERT_EQ(objects.size(), 2) << mapJson.toStdString();
    bool quoted = false;
    for (const QJsonValue& o : objects)
        quoted = quoted || o.toObject().value(QStringLiteral("address")).toString().contains(
                               QStringLiteral("Д'Артаньяна"));
    EXPECT_TRUE(quoted) << mapJson.toStdString();
}

TEST_F(AdvertListsTest, CardOnEnterAndDoubleClick) {
    QStringList opened;
    TFormFactories f = FormFactories();
    // The card factory is replaced by a recorder that returns no form, so only the kind and id of
    // each request are checked.
    f.CreateCardForm = [&opened](TFormManager&, DataClass dc, qint64 id) -> TCardFormBase* {
        opened << QStringLiteral("card %1/%2").arg(dc).arg(id);
        return nullptr;
    };
    SetFormFactories(f);
    TfmViewOwn* view = ShowOwn(DC_OWN_FLAT, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Частные объявления"));
    QTreeView* grid = view->DataGrid();
    Focus(*view->ViewData(), 2300010);
    // The Enter key reaches the grid only while the main window is active and the grid has focus.
    // The double click is emitted directly on the current index.
    main.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    Focus(*view->ViewData(), 2300001);
    Q_EMIT grid->doubleClicked(grid->currentIndex());
    EXPECT_EQ(opened, (QStringList{"card 23/2300010", "card 23/2300001"}));

    QStringList items;
    for (QAction* a : view->PopupMenu()->actions())
        if (!a->isSeparator())
            items << a->text();
    for (const char* text : {"Карточка", "На карте", "Уже продано", "Это агентство", "Выделить цветом"})
        EXPECT_TRUE(items.contains(QString::fromUtf8(text))) << text;
}

TEST_F(AdvertListsTest, QuickFilterOnlyWithTheUsersSetting) {
    UserSettings().ShowInViewFilter = false;
    // ShowInViewFilter is read when the view is created: off gives no quick filter, on gives the
    // advert quick filter.
    std::unique_ptr<TfmViewOwn> off(CreateViewOwn(*manager, main.pnMain, DC_OWN_HOUSE, nullptr));
    EXPECT_EQ(off->InViewFilter(), nullptr);
    UserSettings().ShowInViewFilter = true;
    std::unique_ptr<TfmViewOwn> on(CreateViewOwn(*manager, main.pnMain, DC_OWN_HOUSE, nullptr));
    EXPECT_NE(dynamic_cast<TInViewFilterOwn*>(on->InViewFilter()), nullptr);
}
