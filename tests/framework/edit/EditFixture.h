/*
 * Fixture for tests of record editing against a temporary database. SetUp creates the three tables
 * and attaches a second connection with the same parameters. It then builds a TEditDataSet that
 * reads through the read-only transaction's dataset and writes through updateTr. It also installs
 * a message-box answerer that records every request and replies from a queue, or Ok once the queue
 * is empty. The other* helpers reach the data through the second connection, each in its own
 * transaction, so they see only what the edit engine committed. TTestEditData lets a test choose
 * the id a new record gets.
 */
#pragma once

#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "framework/edit/EditData.h"
#include "framework/edit/EditDataSet.h"
#include "platform/MessageBox.h"

#include "firebird/DataSet.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// A table with a column of each kind, a joined reference whose caption the record shows but
// never writes, and a child table whose rows keep a record from being deleted. The record is
// read in a read-only transaction and written in its own update transaction; a second
// connection sees only what was committed.
class EditDbTest : public ::testing::Test {
protected:
    // The LEFT JOIN keeps a record whose KIND_ID matches no reference row, and CAPTION is then
    // NULL; :ID must be bound before the dataset is opened.
    static constexpr const char* kSelect = "SELECT t.*, r.CAPTION FROM EDIT_TEST t LEFT JOIN EDIT_TEST_REF r "
                                           "ON r.ID = t.KIND_ID WHERE t.ID = :ID";

    void SetUp() override {
        // Points the error log at this test's temporary folder, so errorLog() reads only what this
        // test wrote.
        SetErrorLogFolder(logDir.path());
        tdb.db().executeImmediate(QStringLiteral(
            "CREATE TABLE EDIT_TEST (ID BIGINT NOT NULL PRIMARY KEY, NAME VARCHAR(40), NOTE VARCHAR(200), "
            "AMOUNT DOUBLE PRECISION, PRICE NUMERIC(15,2), QTY INTEGER, FLAG SMALLINT DEFAULT 0 NOT NULL, "
            "REF_ID BIGINT, KIND_ID INTEGER, IDS VARCHAR(100), REG_DATE DATE, REG_DT TIMESTAMP, "
            "START_TIME TIME, MEMO BLOB SUB_TYPE 1)"));
        tdb.db().executeImmediate(QStringLiteral(
            "CREATE TABLE EDIT_TEST_REF (ID INTEGER NOT NULL PRIMARY KEY, CAPTION VARCHAR(40))"));
        // PARENT_ID references EDIT_TEST(ID), so a child row makes deleting its parent fail at the
        // database.
        tdb.db().executeImmediate(QStringLiteral("CREATE TABLE EDIT_TEST_CHILD (ID INTEGER NOT NULL PRIMARY "
                                                 "KEY, PARENT_ID BIGINT REFERENCES EDIT_TEST(ID))"));
        // Attached only after the tables exist, so its statements can refer to them.
        other.attach(tdb.params());
        // Built in SetUp rather than as a member initialiser so that it is created after the
        // tables; ID is the key the record is written by.
        record = std::make_unique<TEditDataSet>(ds, updateTr, QStringLiteral("EDIT_TEST"),
                                                QStringList{QStringLiteral("ID")});
        // Each request is kept in boxes before answering, so a test can check how many boxes
        // appeared and what they said.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            if (answers.empty())
                return QMessageBox::Ok;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    void TearDown() override {
        // The answerer captures this, so it is removed before the fixture is destroyed.
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
    }

    // Statements of the second connection, committed at once.
    void otherExec(const QString& sql, const fb::FieldValues& params = {}) {
        fb::Transaction tr(other);
        fb::Query q(tr, sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        q.execute();
        tr.commit();
    }
    void otherInsert(qint64 id, const QString& column = QString(), const QVariant& value = QVariant()) {
        // Without a column only ID is inserted. Otherwise the column name is pasted into the SQL
        // text and only the value is bound, as :V.
        if (column.isEmpty())
            otherExec(QStringLiteral("INSERT INTO EDIT_TEST (ID) VALUES (:ID)"),
                      {{QStringLiteral("ID"), id}});
        else
            otherExec(QStringLiteral("INSERT INTO EDIT_TEST (ID, %1) VALUES (:ID, :V)").arg(column),
                      {{QStringLiteral("ID"), id}, {QStringLiteral("V"), value}});
    }
    // What the second connection sees of a column; invalid for NULL.
    QVariant otherValue(qint64 id, const QString& column) {
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("SELECT %1 FROM EDIT_TEST WHERE ID = :ID").arg(column));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        // A missing row and a NULL both give an invalid QVariant, so a test cannot tell them apart
        // from this value alone.
        return q.next() ? q.value(column) : QVariant();
    }
    int otherCount(qint64 id) {
        fb::Transaction tr(other);
        fb::Query q(tr, QStringLiteral("SELECT COUNT(*) N FROM EDIT_TEST WHERE ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        // COUNT(*) always yields exactly one row, so the result of next() is not checked.
        q.next();
        return q.field(QStringLiteral("N")).asInt();
    }
    QByteArray errorLog() const {
        QFile file(ErrorLogFileName());
        // A log file that was never written gives an empty array rather than an error.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in this order, so tdb exists before the transactions and ds that use it.
    // They are destroyed in reverse, so record goes before ds and updateTr.
    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    fb::Database other;
    fb::Transaction readTr{tdb.db(), fb::TransactionParams::readOnlyCommitted()};
    fb::Transaction updateTr{tdb.db()};
    fb::DataSet ds{readTr, QString::fromLatin1(kSelect)};
    std::unique_ptr<TEditDataSet> record;
    std::vector<MessageBoxRequest> boxes;
    std::deque<QMessageBox::StandardButton> answers;
};

// An engine whose ids come from the test.
class TTestEditData : public TEditData {
public:
    using TEditData::TEditData;
    // Zero makes NewId report failure, so a test must set an id before adding a record.
    qint64 NextId = 0;

protected:
    // Takes the id from NextId instead of generating one; Failed is set exactly when that id is 0.
    void NewId() override {
        RecordId = NextId;
        Failed = RecordId == 0;
    }
};
