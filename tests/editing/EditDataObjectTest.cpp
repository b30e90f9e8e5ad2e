/*
 * Exercises the record layer beneath the estate editors on FLAT and FLAT_DEMAND rows. It covers
 * cloning from a flat or an advert, the city-driven resort mode, required and multi-listing checks
 * on save, cancel undoing a new record, and groups of lines that collapse. Each test builds a
 * TEditDataSet with Record and passes it into a TEditDataObject or TEditDataEstate made over a
 * plain widget. The test then hooks callbacks, calls Open, Save or Cancel, and checks the database
 * with scalar and count queries. Record must run before the editor is built, because its result is
 * a constructor argument.
 */
#include "EditingFixture.h"

#include "editing/base/EditDataObject.h"
#include "firebird/DataSet.h"
#include "framework/edit/ControlGroupManager.h"
#include "framework/edit/EditDataSet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QWidget>

#include <memory>

using namespace edtest;

namespace {

// The record of an editor as the estate editors read it (note, message flag), in the window's
// own read and update transactions.
class EditDataObjectTest : public EditingTest {
protected:
    TEditDataSet& Record(const QString& table) {
        // Selects every column of the table plus a note string and a comment flag from procedures
        // whose names are built from the table. LEFT JOIN ON 1=1 keeps the main row even when a
        // procedure returns none.
        ds = std::make_unique<fb::DataSet>(
            readTr, QStringLiteral("SELECT m.*, n.note_str, cmnt.have have_comment FROM %1 m "
                                   "LEFT JOIN GET_%1_NOTE(m.id, :DBUSER_ID) n ON 1=1 "
                                   "LEFT JOIN HAVE_OBJECT_COMMENT(:DATA_CLASS, m.id) cmnt ON 1=1 WHERE m.ID = :ID")
                        .arg(table));
        // Keyed on ID, the record reads through the read-only transaction and writes through the
        // update one. Each call replaces the data set and record held before.
        record = std::make_unique<TEditDataSet>(*ds, updateTr, table, QStringList{QStringLiteral("ID")});
        return *record;
    }
    qint64 IdOf(const QString& table, const QString& code) {
        // The code is pasted into the SQL text as a quoted literal.
        return Scalar(QStringLiteral("SELECT ID FROM %1 WHERE CODE='%2'").arg(table, code)).toLongLong();
    }

    // Declared before ds and record, the transactions are destroyed after both of them.
    fb::Transaction readTr{dm.Database, fb::TransactionParams::readOnlyCommitted()};
    fb::Transaction updateTr{dm.Database};
    std::unique_ptr<fb::DataSet> ds;
    std::unique_ptr<TEditDataSet> record;
    // Parent widget for every editor here; one test also reads its "tag" property.
    QWidget form;
};

} // namespace

TEST_F(EditDataObjectTest, CloningAFlatMakesACopyForTheUserAndCancelDeletesIt) {
    Login(kPetrova);
    // No record id and kFlat1 as the source, so Open makes a new row copied from kFlat1.
    TEditDataEstate ed(&form, 0, 0, kFlat1, 1, 3, Record("FLAT"));
    int newIds = 0;
    ed.OnNewId = [&] { ++newIds; };
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();

    const qint64 id = ed.RecordId;
    EXPECT_TRUE(ed.IsNew);
    // The digits above the seventh carry the owner: id / 10 000 000 gives kPetrova, the logged-in
    // agent.
    EXPECT_EQ(id / 10'000'000, kPetrova);
    EXPECT_EQ(newIds, 1);
    EXPECT_EQ(ed.RecordAgentId, kPetrova);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT ROOM_COUNT || ':' || ADDRESS_NOTE || ':' || AGENT_NAME || ':' || "
                                    "LOCAL_CHANGE_TYPE FROM FLAT WHERE ID=%1").arg(id)),
              "2:вход со двора:Петрова О.И.:1");
    EXPECT_EQ(record->Text(QStringLiteral("HAVE_COMMENT")), "0");

    // Cancel removes the copy and leaves the source row in place.
    ed.Cancel();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(kFlat1)), 1);
}

TEST_F(EditDataObjectTest, CloningFromAPrivateAdvertLinksTheCopyToIt) {
    const qint64 advert = 2300001;
    // With 23 first and the advert as source, the copy belongs to kIvanov, and OBJECT_FROM_OWN
    // links it back to the advert.
    TEditDataEstate ed(&form, 23, 0, advert, 1, 3, Record("FLAT"));
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();

    const qint64 id = ed.RecordId;
    EXPECT_EQ(id / 10'000'000, kIvanov);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT f.ROOM_COUNT || ':' || f.STREET_ID FROM FLAT f WHERE f.ID=%1").arg(id)),
              Scalar(QStringLiteral("SELECT o.ROOM_COUNT || ':' || o.STREET_ID FROM OWN_FLAT o WHERE o.ID=%1")
                         .arg(advert)));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATA_CLASS || ':' || OWN_ID || ':' || AGENT_ID || ':' || "
                                    "LOCAL_CHANGE_TYPE FROM OBJECT_FROM_OWN WHERE OBJECT_ID=%1").arg(id)),
              QStringLiteral("3:%1:102:0").arg(advert));
    ed.Cancel();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)), 0);
}

TEST_F(EditDataObjectTest, ACopyOfNothingFails) {
    // Source id 42 has no row, so Open fails.
    TEditDataEstate ed(&form, 0, 0, 42, 1, 3, Record("FLAT"));
    ed.Open();
    EXPECT_TRUE(ed.Failed);
    // The same advert with 12 first also fails; the error log carries E_BAD_CLONE_SOURCE and the
    // update transaction is left inactive.
    TEditDataEstate fromAdvert(&form, 12, 0, 2300001, 1, 3, Record("FLAT"));
    fromAdvert.Open();
    EXPECT_TRUE(fromAdvert.Failed);
    EXPECT_TRUE(errorLog().contains("E_BAD_CLONE_SOURCE")) << errorLog().toStdString();
    EXPECT_FALSE(updateTr.isActive());
}

TEST_F(EditDataObjectTest, TheCityDecidesTheResortMode) {
    Sql(QStringLiteral("UPDATE FLAT SET CITY_ID=5402 WHERE ID=%1").arg(kFlat1));
    TEditDataEstate ed(&form, 0, kFlat1, 0, 1, 3, Record("FLAT"));
    QList<int> lookupCities;
    // Logs the city key each time the lookups run, to count how many times they run.
    ed.OnAfterLookups = [&] { lookupCities << ed.CityKey; };
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();
    EXPECT_EQ(ed.CityKey, 5402);
    EXPECT_TRUE(ed.ResortMode);
    EXPECT_EQ(form.property("tag").toInt(), 1);
    EXPECT_EQ(ed.RecordAgencyId, 1);
    EXPECT_EQ(ed.RecordAgentId, kIvanov);

    // Changing to 5401 clears the resort mode and resets the tag to 0. Setting the same city again
    // does not rerun the lookups, so only two keys are logged.
    ed.SetCity(5401);
    EXPECT_FALSE(ed.ResortMode);
    EXPECT_EQ(form.property("tag").toInt(), 0);
    ed.SetCity(5401);
    EXPECT_EQ(lookupCities, (QList<int>{5402, 5401}));
}

TEST_F(EditDataObjectTest, AnOfferForMultiListingAsksWhetherToFillTheFields) {
    Sql(QStringLiteral("UPDATE FLAT SET PUBLISH_MLS=1, CODE='' WHERE ID=%1").arg(kFlat1));
    auto* cbMls = new QCheckBox(&form);
    auto* edCode = new QLineEdit(&form);
    TEditDataEstate ed(&form, 0, kFlat1, 0, 1, 3, Record("FLAT"));
    ed.AddField(cbMls, QStringLiteral("PUBLISH_MLS"));
    ed.AddField(edCode, QStringLiteral("CODE"), QStringLiteral("Код"));
    // As the frames do: multi-listing requires more fields.
    ed.OnRequiredChecked = [&] {
        if (ed.FindByField(QStringLiteral("PUBLISH_MLS"))->GetValue() == "1" && edCode->text().isEmpty())
            ed.AddMissingField(edCode, QStringLiteral("Код"));
    };
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();
    ASSERT_TRUE(cbMls->isChecked());

    // Answering Yes returns to the form: Save fails without setting Failed, and the box lists the
    // missing code.
    answers = {QMessageBox::Yes};
    EXPECT_FALSE(ed.Save());
    EXPECT_FALSE(ed.Failed);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], "Заполнить поля?: Объект отмечен для публикации в Мультилистинг.\r\nНе заполнены поля: Код\r\n"
                        "При незаполненных полях объект не будет размещен в Мультилистинг.\r\nЗаполнить поля?");
    EXPECT_TRUE(cbMls->isChecked());

    // Answering No saves anyway, and PUBLISH_MLS is read back as 0.
    answers = {QMessageBox::No};
    EXPECT_TRUE(ed.Save()) << errorLog().toStdString();
    EXPECT_EQ(boxes.size(), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT PUBLISH_MLS FROM FLAT WHERE ID=%1").arg(kFlat1)), 0);
}

TEST_F(EditDataObjectTest, ADemandWithMissingFieldsGetsThePlainBox) {
    const qint64 demand = IdOf(QStringLiteral("FLAT_DEMAND"), QStringLiteral("КвЗ-1"));
    Sql(QStringLiteral("UPDATE FLAT_DEMAND SET PUBLISH_MLS=1 WHERE ID=%1").arg(demand));
    auto* cbMls = new QCheckBox(&form);
    auto* edCode = new QLineEdit(&form);
    TEditDataEstate ed(&form, 0, demand, 0, 2, 4, Record("FLAT_DEMAND"));
    ed.AddField(cbMls, QStringLiteral("PUBLISH_MLS"));
    // The code is marked required, so an empty code on a demand gets the plain required-fields box
    // instead of the multi-listing question.
    ed.AddField(edCode, QStringLiteral("CODE"), QStringLiteral("Код"), {}, false, dcfRequired);
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();
    edCode->clear();
    EXPECT_FALSE(ed.Save());
    EXPECT_EQ(boxes, QStringList{"Внимание: Необходимо заполнить следующие поля:\r\nКод"});
}

// The edit wrote a file row, a deletion record and another record's change after the new row
// was committed at opening: cancelling leaves none of them, nor the row.
TEST_F(EditDataObjectTest, CancellingANewRecordUndoesEverythingTheEditWrote) {
    TEditDataObject ed(&form, 0, 0, 0, 1, 3, Record("FLAT"));
    // Fills the ID, agency and agent of the new row; returning true lets Open go on.
    ed.OnNewRecord = [&](bool) {
        record->Set(QStringLiteral("ID"), ed.RecordId);
        record->Set(QStringLiteral("AGENCY_ID"), 1);
        record->Set(QStringLiteral("AGENT_ID"), kIvanov);
        return true;
    };
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();
    const qint64 id = ed.RecordId;
    ASSERT_EQ(id / 10'000'000, kIvanov);
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)), 1);

    const qint64 fileId = GenObjectSubDataId(updateTr, kIvanov);
    EXPECT_EQ(fileId / 10'000'000, kIvanov);
    // Generating the id leaves updateTr inactive before the three writes below.
    EXPECT_FALSE(updateTr.isActive());
    {
        fb::Query q(updateTr, QStringLiteral("INSERT INTO OBJECT_FILE (ID, DATA_CLASS, OBJECT_ID, FILENAME) "
                                             "VALUES (:ID, 3, :OBJECT_ID, 'plan.pdf')"));
        q.setParam(QStringLiteral("ID"), fileId);
        q.setParam(QStringLiteral("OBJECT_ID"), id);
        q.execute();
    }
    AddDeleteData(updateTr, QStringLiteral("OBJECT_WEBLINK"), QStringLiteral("1020000999"), 1, kIvanov, false);
    // The edit of kFlat2 changes a different row, so Cancel must undo more than the new record.
    fb::Query(updateTr, QStringLiteral("UPDATE FLAT SET NOTE_ADDITION='правка' WHERE ID=%1").arg(kFlat2)).execute();

    ed.Cancel();

    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1").arg(id)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM OBJECT_FILE WHERE ID=%1").arg(fileId)), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DELETE_DATA WHERE DATA_TABLE='OBJECT_WEBLINK'"), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM FLAT WHERE ID=%1 AND NOTE_ADDITION='правка'").arg(kFlat2)),
              0);
    EXPECT_EQ(errorLog(), QString());
}

// A group of three lines in the scroll box of an estate editor: a note that is empty, the room
// count that holds a value and an agreement number that is empty but always shown.
TEST_F(EditDataObjectTest, ACollapsedGroupKeepsTheLinesThatHoldAValueOrMustStay) {
    Sql(QStringLiteral("UPDATE FLAT SET NOTE_ADDITION='', AGREEMENT_NUM='', ROOM_COUNT=2 WHERE ID=%1").arg(kFlat1));
    QScrollArea area;
    auto* content = new QWidget;
    content->resize(400, 600);
    area.setWidget(content);
    auto* panel = new TPanel(content);
    panel->setGeometry(0, 0, 400, 120);
    auto* box = new QGroupBox(QStringLiteral("Прочее"), panel);
    box->setGeometry(0, 0, 400, 110);
    auto* lines = new TPanel(box, TPanel::TAlign::None);
    lines->setGeometry(2, 24, 396, 75);
    QList<TPanel*> line;
    QList<QLineEdit*> edit;
    for (int i = 0; i < 3; ++i) {
        line << new TPanel(lines);
        line[i]->SetTabOrder(i);
        line[i]->setGeometry(0, i * 25, 396, 25);
        edit << new QLineEdit(line[i]);
    }
    // The manager works over the scroll area, and its button callback does nothing.
    TControlGroupManager manager(CollapseImages(), [](QToolButton*) {}, &area);
    TEditDataEstate ed(&form, 0, kFlat1, 0, 1, 3, Record("FLAT"));
    ed.SetGroupManager(&manager);
    ed.AddField(edit[0], QStringLiteral("NOTE_ADDITION"));
    ed.AddField(edit[1], QStringLiteral("ROOM_COUNT"));
    // The trailing true makes the agreement number stay shown even when empty.
    ed.AddField(edit[2], QStringLiteral("AGREEMENT_NUM"), QString(), {}, true);
    ed.Open();
    ASSERT_FALSE(ed.Failed) << errorLog().toStdString();
    TGroup* group = manager.FindGroupByBox(box);
    ASSERT_TRUE(group && group->HasHeader());

    auto hidden = [&] { return QList<bool>{line[0]->isHidden(), line[1]->isHidden(), line[2]->isHidden()}; };
    // After this call the group is collapsed: the empty note line hides, and the room count and
    // agreement lines stay.
    ed.ExpandGroup(box, true);
    EXPECT_EQ(hidden(), (QList<bool>{true, false, false}));
    EXPECT_EQ(group->StateLabel->text(), "Раскрыть");
    ed.SetControlVisible(edit[1], true);
    // Toggling expands the group. With the room count set visible just before, the note shows and
    // the room count line hides.
    ed.ToggleGroup(box);
    EXPECT_FALSE(group->Collapsed);
    EXPECT_EQ(group->StateLabel->text(), "Скрыть");
    EXPECT_EQ(hidden(), (QList<bool>{false, true, false}));
    ed.SetControlVisible(edit[1], false);
    // Expanding all groups with true gives back the same lines as the first call.
    ed.ExpandAllGroups(true);
    EXPECT_EQ(hidden(), (QList<bool>{true, false, false}));
    // A box of no group changes nothing.
    QGroupBox other;
    // The box belongs to no group, so the group stays collapsed.
    ed.ToggleGroup(&other);
    EXPECT_TRUE(group->Collapsed);
}
