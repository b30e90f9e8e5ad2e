/*
 * Drives the column settings dialog TfmViewFieldSettings through its buttons and template box,
 * then checks what it stored. The fixture fills six reference columns of class 1 and lets a first
 * TViewFieldOptions load write user 101's current layout of sub-class 1. It answers every message
 * box with OK while recording it, and attaches a model tester to each grid. Helpers find widgets
 * by object name, pick rows and templates as a user would, and read stored templates back in NPP
 * order from V_VIEW_TEMPLATE_FIELD.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "core/data/ProgramSettings.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/filter/EditFieldSettingForm.h"
#include "framework/filter/ViewFieldOptions.h"
#include "framework/filter/ViewFieldSettingsForm.h"
#include "platform/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A catalogue of class 1: defaults of sub-class 1 are PRICE, ROOM_COUNT, CONTACT_PHONE,
// DISTRICT_ID; NOTE is not a default, OTHER belongs to another program. The user's current
// layout of sub-class 1 is made by the list's first load.
class ViewFieldSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser().Id = 101;
        ProgramSettings().AppCode = QStringLiteral("DV");
        AgencySettings().ShowObjectContact = false;
        // Each row gives ID, FIELD_NAME, CAPTION, NPP, DATA_SUB_CLASSES, APP_CODES and TO_VIEW,
        // and the statement appends DATA_CLASS 1 and TO_EXCEL 0.
        const char* rows[] = {
            "1, 'PRICE', 'Цена', 1, '|1|2|', '|DV|', 1",       "2, 'ROOM_COUNT', 'Комнат', 2, '|1|2|', NULL, 1",
            "3, 'CONTACT_PHONE', 'Телефон', 3, '|1|', '|DV|', 1", "4, 'DISTRICT_ID', 'Район', 4, '|1|', '|DV|', 1",
            "5, 'NOTE', 'Примечание', 5, '|1|', '|DV|', 0",     "6, 'OTHER', 'Чужая', 6, '|1|', '|XX|', 1",
        };
        for (const char* r : rows)
            tdb.db().executeImmediate(QStringLiteral("INSERT INTO REFERENCE_VIEW_FIELD (ID, FIELD_NAME, CAPTION, NPP, "
                                                     "DATA_SUB_CLASSES, APP_CODES, TO_VIEW, DATA_CLASS, TO_EXCEL) "
                                                     "VALUES (%1, 1, 0)")
                                          .arg(QString::fromUtf8(r)));
        // A load in its own transaction, with no dataset or grid, is enough to write the layout
        // the dialog then shows. That layout keeps CONTACT_PHONE even while contacts are hidden.
        fb::Transaction tr(tdb.db());
        TViewFieldOptions options(nullptr, 1, nullptr, tr);
        options.Load(1);
        ASSERT_FALSE(options.Failed);
        // Every box is kept so that tests can check none was raised, and each is answered OK
        // without being shown.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        CurrentUser().Id = 0;
        // ShowObjectContact is reset because one test turns it on.
        AgencySettings().ShowObjectContact = false;
        SetErrorLogFolder(QString());
    }

    // The model testers are held by the fixture, so they keep checking both grid models for the
    // rest of the test.
    std::unique_ptr<TfmViewFieldSettings> open() {
        auto d = std::make_unique<TfmViewFieldSettings>(nullptr, tdb.db(), 1, 1);
        testers.push_back(std::make_unique<QAbstractItemModelTester>(grid(*d, "gdFieldSettings")->model()));
        testers.push_back(std::make_unique<QAbstractItemModelTester>(grid(*d, "gdFieldTemplates")->model()));
        d->show();
        return d;
    }
    static QTreeView* grid(TfmViewFieldSettings& d, const char* name) {
        return d.findChild<QTreeView*>(QLatin1String(name));
    }
    static void click(TfmViewFieldSettings& d, const char* name) {
        QTest::mouseClick(d.findChild<QPushButton*>(QLatin1String(name)), Qt::LeftButton);
    }
    // The visible rows' texts of a grid column.
    static QStringList texts(TfmViewFieldSettings& d, const char* name, int column) {
        QTreeView* g = grid(d, name);
        QStringList r;
        // Rows the grid hides are skipped, so the result is what the user sees.
        for (int i = 0; i < g->model()->rowCount(); ++i)
            if (!g->isRowHidden(i, QModelIndex()))
                r << g->model()->index(i, column).data().toString();
        return r;
    }
    static void choose(TfmViewFieldSettings& d, const QString& text) {
        auto* box = d.findChild<QComboBox*>(QStringLiteral("cbTemplate"));
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        // Qt emits activated only for user choices, not for setCurrentIndex, so the signal is sent
        // by hand to make the dialog load the template.
        emit box->activated(i);
    }
    static void focusRow(TfmViewFieldSettings& d, const char* name, const QString& text, int column) {
        QTreeView* g = grid(d, name);
        // Finds the row whose text in the column matches exactly and makes it current for the
        // following button click. Exactly one match is required.
        const QModelIndexList found =
            g->model()->match(g->model()->index(0, column), Qt::DisplayRole, text, 1, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        g->setCurrentIndex(found[0]);
    }

    // The stored columns of a user's template, in order.
    QStringList stored(const QString& name, int subClass) {
        fb::Transaction t(tdb.db());
        fb::Query q(t, QStringLiteral("SELECT FIELD_NAME FROM V_VIEW_TEMPLATE_FIELD WHERE DBUSER_ID=101 AND "
                                      "DATA_CLASS=1 AND DATA_SUB_CLASS=:S AND NAME=:N ORDER BY NPP"));
        q.setParam(QStringLiteral("S"), subClass);
        q.setParam(QStringLiteral("N"), name);
        q.open();
        QStringList r;
        while (q.next())
            r << q.value(QStringLiteral("FIELD_NAME")).toString();
        return r;
    }
    void storeCurrent(const QString& ids) {
        fb::Transaction t(tdb.db());
        // Writes user 101's current layout of sub-class 1 directly, as field IDs joined by '|'.
        fb::Query q(t, QStringLiteral("EXECUTE PROCEDURE SET_VIEW_FIELD_TEMPLATE(0, 'Текущий', 101, 1, 1, :IDS)"));
        q.setParam(QStringLiteral("IDS"), ids);
        q.execute();
        t.commit();
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    std::vector<MessageBoxRequest> boxes;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(ViewFieldSettingsTest, ShowsTheCurrentLayoutAndTheOtherColumnsWithoutContacts) {
    auto d = open();
    // The layout without the hidden contact is numbered from 1 in column 0. The other grid offers
    // only NOTE, since OTHER belongs to another program.
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Цена", "Комнат", "Район"}));
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(texts(*d, "gdFieldSettings", 0), (QStringList{"Примечание"}));
    EXPECT_EQ(grid(*d, "gdFieldSettings")->model()->headerData(1, Qt::Horizontal).toString(), "Длина");
    auto* box = d->findChild<QComboBox*>(QStringLiteral("cbTemplate"));
    // The box lists the current layout and then the defaults, because no named template exists
    // yet.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Текущий");
    EXPECT_EQ(box->itemText(1), "По умолчанию");
    EXPECT_TRUE(boxes.empty());

    // A dialog opened after contacts are turned on shows CONTACT_PHONE in its NPP place.
    AgencySettings().ShowObjectContact = true;
    auto withContacts = open();
    EXPECT_EQ(texts(*withContacts, "gdFieldTemplates", 1), (QStringList{"Цена", "Комнат", "Телефон", "Район"}));
}

TEST_F(ViewFieldSettingsTest, MovedColumnsAreStoredAsTheCurrentLayoutInTheirOrder) {
    auto d = open();
    focusRow(*d, "gdFieldTemplates", "Цена", 1);
    // Remove sends PRICE back to the other grid. Each Add appends to the layout's end, NOTE and
    // then PRICE, which leaves that grid empty.
    click(*d, "btRemove");
    focusRow(*d, "gdFieldSettings", "Примечание", 0);
    click(*d, "btAdd");
    focusRow(*d, "gdFieldSettings", "Цена", 0);
    click(*d, "btAdd");
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Комнат", "Район", "Примечание", "Цена"}));
    EXPECT_TRUE(texts(*d, "gdFieldSettings", 0).isEmpty());
    click(*d, "btOK");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The hidden contact column is not kept: the user could not see it.
    EXPECT_EQ(stored("Текущий", 1), (QStringList{"ROOM_COUNT", "DISTRICT_ID", "NOTE", "PRICE"}));
}

TEST_F(ViewFieldSettingsTest, OkWithTheDefaultsStoresThemAsTheCurrentLayout) {
    // IDs 5 and 1 are NOTE and then PRICE.
    storeCurrent(QStringLiteral("5|1"));
    auto d = open();
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Примечание", "Цена"}));
    choose(*d, QStringLiteral("По умолчанию"));
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Цена", "Комнат", "Район"}));
    // Choosing the defaults only refills the grid. OK saves them under the current-layout name,
    // and nothing is stored under the defaults' name.
    click(*d, "btOK");
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(stored("Текущий", 1), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID"}));
    EXPECT_TRUE(stored("По умолчанию", 0).isEmpty());
}

TEST_F(ViewFieldSettingsTest, EmptyNamesMakeNumberedNewTemplates) {
    for (const char* expected : {"Новый шаблон", "Новый шаблон 2"}) {
        auto d = open();
        // A name of spaces counts as empty, so the dialog names the template itself and stores it
        // with sub-class 0. The second run adds 2 because the first name is taken.
        d->findChild<QComboBox*>(QStringLiteral("cbTemplate"))->setEditText(QStringLiteral("  "));
        click(*d, "btOK");
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_EQ(stored(QString::fromUtf8(expected), 0), (QStringList{"PRICE", "ROOM_COUNT", "DISTRICT_ID"}))
            << expected;
    }
    // The new button offers the next free name, and a template loads into the shown grid.
    auto d = open();
    click(*d, "btNew");
    EXPECT_EQ(d->findChild<QComboBox*>(QStringLiteral("cbTemplate"))->currentText(), "Новый шаблон 3");
    choose(*d, QStringLiteral("Новый шаблон 2"));
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Цена", "Комнат", "Район"}));
}

TEST_F(ViewFieldSettingsTest, AnEditedColumnIsStoredAndShownInBothGrids) {
    auto d = open();
    QApplication::setActiveWindow(d.get());
    grid(*d, "gdFieldTemplates")->setFocus();
    focusRow(*d, "gdFieldTemplates", "Комнат", 1);
    bool edited = false;
    // The editor is modal and blocks inside click, so this timer runs inside its event loop, sets
    // the caption and presses OK. edited shows whether the editor was found.
    QTimer::singleShot(0, [&edited] {
        auto* editor = qobject_cast<TfmEditFieldSetting*>(QApplication::activeModalWidget());
        if (!editor)
            return;
        editor->findChild<QLineEdit*>(QStringLiteral("edCaption"))->setText(QStringLiteral("Комнаты"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("btOK")), Qt::LeftButton);
        edited = true;
    });
    click(*d, "btEdit");
    ASSERT_TRUE(edited);
    EXPECT_EQ(texts(*d, "gdFieldTemplates", 1), (QStringList{"Цена", "Комнаты", "Район"}));
    // Committed at once: the settings dialog's Cancel does not take it back.
    click(*d, "btCancel");
    fb::Transaction t(tdb.db());
    // FIELD_ID 2 is ROOM_COUNT.
    fb::Query q(t, QStringLiteral("SELECT CAPTION FROM VIEW_FIELD_SETTINGS WHERE DBUSER_ID=101 AND DATA_CLASS=1 AND "
                                  "FIELD_ID=2"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("CAPTION")).toString(), "Комнаты");
}

TEST_F(ViewFieldSettingsTest, CancelStoresNothing) {
    auto d = open();
    focusRow(*d, "gdFieldTemplates", "Цена", 1);
    click(*d, "btRemove");
    click(*d, "btCancel");
    EXPECT_EQ(d->result(), QDialog::Rejected);
    // The layout from the first load, CONTACT_PHONE included, is still what is stored.
    EXPECT_EQ(stored("Текущий", 1), (QStringList{"PRICE", "ROOM_COUNT", "CONTACT_PHONE", "DISTRICT_ID"}));
}

} // namespace
