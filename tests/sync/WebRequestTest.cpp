/*
 * Checks the multipart form the web client builds and how it turns database rows into the
 * protocol's text. Tests call BeginRequest, add common fields, commands, data, deletions, queries
 * or files, then Post and EndRequest. They then inspect the last request the fake server parsed
 * into parts and blocks. Values are joined by VS and rows by RS, text goes as Windows-1251 bytes,
 * and NULLs, dates, numbers and blobs take fixed forms whatever the workstation's settings.
 * Further tests cover the fields never sent, batch sizes, one snapshot per request, binding of
 * page ids, Base64 decoding and result texts.
 */
#include "SyncFixture.h"

#include "firebird/Query.h"
#include "firebird/Transaction.h"

#include <QBuffer>
#include <QFile>

#include <ctime>

namespace {

using dvtest::SyncRequest;

// VS separates the values of one row and RS separates rows, as the data and field strings below
// use them.
const QString VS(QChar(0x01));
const QString RS(QChar(0x02));

class WebRequestTest : public SyncTest {
protected:
    // Returns an empty request after a recorded failure, so that the last element of an empty list
    // is never taken.
    SyncRequest lastRequest() {
        const auto all = server.requests();
        EXPECT_FALSE(all.isEmpty());
        return all.isEmpty() ? SyncRequest{} : all.last();
    }
    // Finds a part by its exact name; a missing part fails the test and yields empty data.
    QByteArray part(const SyncRequest& r, const QString& name) {
        for (const auto& p : r.parts)
            if (p.name == name)
                return p.data;
        ADD_FAILURE() << "no part " << name.toStdString();
        return {};
    }
};

// Parts follow the order of the calls. Command params split into name=value lines and bare id
// lines, whatever mix of CR and LF ends them, and blank lines vanish. A key ending in "][" becomes
// an array entry. Data rows split on RS. Deletion ids split on commas, with blanks dropped. The
// query over HOUSE, which has no rows, adds no block.
TEST_F(WebRequestTest, FormCarriesItsFieldsInOrderAsWindows1251Bytes) {
    web->BeginRequest();
    web->AddCommonFields(QStringLiteral("sync_data"));
    web->AddTableCommand(QStringLiteral("FLAT"), 0,
                         QStringLiteral("SERVER_DT=2024-03-15 10:20:30.000\r\n5\n\n7\r"),
                         QStringLiteral("CHECK_SELF"));
    web->AddTableCommand(QStringLiteral("REFERENCE"), 1,
                         QStringLiteral("CITY][7=2024-02-01 00:00:00.000\r\nCITY][9=0\r\nDATA_CLASS][=3"),
                         QStringLiteral("ALL"));
    web->AddTableData(QStringLiteral("DBUSER"), 0,
                      u"5"_qs + VS + u"Ключ"_qs + RS + RS + u"6"_qs + VS + u"K"_qs + RS,
                      u"ID"_qs + VS + u"SKEY"_qs);
    web->AddTableDelete(QStringLiteral("FLAT"), 2, QStringLiteral("5, 7,,9"));
    web->AddTableQuery(QStringLiteral("SELECT * FROM [TABLE] WHERE ID IN ([IDS])"), QStringLiteral("HOUSE"),
                       QStringLiteral("1,2"), 3, 5);
    web->Post(server.baseUrl());
    web->EndRequest();
    ASSERT_EQ(web->ResultCode(), wrOK);

    const SyncRequest r = lastRequest();
    EXPECT_EQ(r.http.method, "POST");
    EXPECT_EQ(r.path, "/");
    EXPECT_EQ(r.partNames(), (QStringList{
                                 "req_type",
                                 "user",
                                 "password",
                                 "skey",
                                 "app_ver",
                                 "db_ver",
                                 "TABLE[FLAT][0][COMMAND]",
                                 "TABLE[FLAT][0][PARAMS][SERVER_DT]",
                                 "TABLE[FLAT][0][PARAMS][IDS][]",
                                 "TABLE[FLAT][0][PARAMS][IDS][]",
                                 "TABLE[REFERENCE][1][COMMAND]",
                                 "TABLE[REFERENCE][1][PARAMS][CITY][7]",
                                 "TABLE[REFERENCE][1][PARAMS][CITY][9]",
                                 "TABLE[REFERENCE][1][PARAMS][DATA_CLASS][]",
                                 "TABLE[DBUSER][0][COMMAND]",
                                 "TABLE[DBUSER][0][FIELDS]",
                                 "TABLE[DBUSER][0][DATA][]",
                                 "TABLE[DBUSER][0][DATA][]",
                                 "TABLE[DBUSER][0][DATA][]",
                                 "TABLE[FLAT][2][COMMAND]",
                                 "TABLE[FLAT][2][IDS][]",
                                 "TABLE[FLAT][2][IDS][]",
                                 "TABLE[FLAT][2][IDS][]",
                             }))
        << "an empty query adds no block at all";
    EXPECT_EQ(r.reqType, "sync_data");
    EXPECT_EQ(r.user, "IVANOV");
    EXPECT_EQ(r.password, "agent1");
    EXPECT_EQ(r.skey, "WD-123-0A1B2C3D");
    EXPECT_EQ(r.appVer, "21400");
    EXPECT_EQ(r.dbVer, "21500");

    const dvtest::SyncBlock* check = r.block(QStringLiteral("FLAT"), QStringLiteral("CHECK_SELF"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->param(QStringLiteral("SERVER_DT")), "2024-03-15 10:20:30.000");
    EXPECT_EQ(check->ids, (QStringList{"5", "7"}));
    const dvtest::SyncBlock* ref = r.block(QStringLiteral("REFERENCE"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->param(QStringLiteral("CITY][7")), "2024-02-01 00:00:00.000");
    EXPECT_EQ(ref->param(QStringLiteral("CITY][9")), "0");
    EXPECT_EQ(ref->param(QStringLiteral("DATA_CLASS][")), "3");

    const dvtest::SyncBlock* users = r.block(QStringLiteral("DBUSER"));
    ASSERT_TRUE(users);
    EXPECT_EQ(users->command, "UPDATE");
    EXPECT_EQ(users->fields, (QStringList{"ID", "SKEY"}));
    EXPECT_EQ(users->rows, (QList<QStringList>{{"5", "Ключ"}, {""}, {"6", "K"}}))
        << "an empty part is an empty row, a final separator adds none";
    // The Cyrillic text travels as its Windows-1251 bytes, the separators as they are.
    const QList<QByteArray> rowBytes = [&] {
        QList<QByteArray> out;
        for (const auto& p : r.parts)
            if (p.name == QStringLiteral("TABLE[DBUSER][0][DATA][]"))
                out << p.data;
        return out;
    }();
    ASSERT_EQ(rowBytes.size(), 3);
    // The Cyrillic word arrives as one byte per letter, while VS stays the raw separator byte.
    EXPECT_EQ(rowBytes[0], QByteArray("5\x01\xCA\xEB\xFE\xF7"));
    EXPECT_EQ(r.block(QStringLiteral("FLAT"), QStringLiteral("DELETE"))->ids, (QStringList{"5", "7", "9"}));
}

// Login and password are converted like the data, so each Cyrillic credential of six letters
// arrives as six bytes.
TEST_F(WebRequestTest, CyrillicPasswordAndLoginAreSentAsWindows1251) {
    TSyncContext c = context();
    c.Login = QStringLiteral("ИВАНОВ");
    c.Password = QStringLiteral("пароль");
    web = std::make_unique<TWebTransfer>(db.db(), QStringLiteral("blob.tmp"), false, c);
    ASSERT_EQ(postAll(), wrOK);
    const SyncRequest r = lastRequest();
    EXPECT_EQ(part(r, QStringLiteral("user")), QByteArray("\xC8\xC2\xC0\xCD\xCE\xC2"));
    EXPECT_EQ(part(r, QStringLiteral("password")), QByteArray("\xEF\xE0\xF0\xEE\xEB\xFC"));
}

// The rows of a schema database as they go to the server: skipped columns leave names
// and values of the same count, NULLs take the protocol's forms, numbers a decimal point
// whatever the workstation's separator (a comma here).
TEST_F(WebRequestTest, QueryRowsAreEncodedAsTheServerReadsThem) {
    // Row 5 fills most columns and row 7 leaves them NULL, so the two rows show value forms and
    // NULL forms side by side. SERVER_DT and LOCAL_CHANGE_TYPE are selected but not sent, and
    // names and values keep the same count.
    exec(QStringLiteral(
        "INSERT INTO FLAT (ID, AGENT_ID, CODE, PRICE_FULL, EDIT_DT, NOTE_WEB, SERVER_DT, LOCAL_CHANGE_TYPE) "
        "VALUES (5, 5, 'А-1', 1234.5, '2024-03-15 10:20:30.456', 'Кухня', '2024-03-16 00:00:00', 2)"));
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, ADDRESS_NOTE, DEACTIVATE_DT) "
                        "VALUES (7, 5, 'ул. Ленина', '2023-12-31 23:59:59.999')"));
    exec(QStringLiteral("INSERT INTO EXCEL_COLUMN (ID, CAPTION, WIDTH) VALUES (9, 'Цена', 2.5)"));
    web->BeginRequest();
    // [TABLE], [IDS] and [DATA_CLASS] are filled from the call's arguments, and 4 indexes the
    // block. The second query has no id list and reads the whole table.
    web->AddTableQuery(QStringLiteral("SELECT SERVER_DT, ID, CODE, PRICE_FULL, ADDRESS_NOTE, DEACTIVATE_DT, "
                                      "EDIT_DT, NOTE_WEB, LOCAL_CHANGE_TYPE FROM [TABLE] "
                                      "WHERE ID IN ([IDS]) AND [DATA_CLASS] = 3 ORDER BY ID"),
                       QStringLiteral("FLAT"), QStringLiteral("5,7"), 4, 3);
    web->AddTableQuery(QStringLiteral("SELECT ID, CAPTION, DIV_BY, WIDTH, SERVER_DT FROM [TABLE]"),
                       QStringLiteral("EXCEL_COLUMN"), QString(), 0);
    // A failing query would already show in ResultCode here, before anything is posted.
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    web->Post(server.baseUrl());
    web->EndRequest();

    const SyncRequest r = lastRequest();
    EXPECT_EQ(r.partNames(),
              (QStringList{"TABLE[FLAT][4][COMMAND]", "TABLE[FLAT][4][FIELDS]", "TABLE[FLAT][4][DATA][0]",
                           "TABLE[FLAT][4][DATA][1]", "TABLE[EXCEL_COLUMN][0][COMMAND]",
                           "TABLE[EXCEL_COLUMN][0][FIELDS]", "TABLE[EXCEL_COLUMN][0][DATA][0]"}));
    const dvtest::SyncBlock* b = r.block(QStringLiteral("FLAT"), QStringLiteral("UPDATE"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fields, (QStringList{"ID", "CODE", "PRICE_FULL", "ADDRESS_NOTE", "DEACTIVATE_DT", "EDIT_DT",
                                      "NOTE_WEB"}));
    ASSERT_EQ(b->rows.size(), 2);
    // NULL text goes empty, a NULL date goes as the fixed base date shown, and a NULL price goes
    // as 0; 1234.5 keeps its decimal point.
    EXPECT_EQ(b->rows[0], (QStringList{"5", "А-1", "1234.5", "", "1899-12-30 00:00:00.000",
                                       "2024-03-15 10:20:30.456", "Кухня"}));
    EXPECT_EQ(b->rows[1], (QStringList{"7", "", "0", "ул. Ленина", "2023-12-31 23:59:59.999",
                                       "1899-12-30 00:00:00.000", ""}));
    const dvtest::SyncBlock* columns = r.block(QStringLiteral("EXCEL_COLUMN"));
    ASSERT_TRUE(columns);
    EXPECT_EQ(columns->fields, (QStringList{"ID", "CAPTION", "DIV_BY", "WIDTH"}));
    // Here the NULL DIV_BY goes as the word NULL, unlike the NULL price above, and 2.5 again keeps
    // its point.
    EXPECT_EQ(columns->rows, (QList<QStringList>{{"9", "Цена", "NULL", "2.5"}}));
}

// Stored dates and times go as stored, whatever the workstation's zone: in Berlin the clocks
// skip 02:00-03:00 on 2024-03-31 and in Moscow midnight of 1981-04-01.
TEST_F(WebRequestTest, DatesAndTimesInADaylightSavingGapGoAsStored) {
    // TZ is saved here and restored after the loop, with tzset, so later tests run in the zone
    // they started with.
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID, EDIT_DT, AGREEMENT_WRITE_DT) "
                        "VALUES (5, 5, '2024-03-31 02:30:00.125', '1981-04-01')"));
    QStringList sent;
    // Each zone rereads the same stored values, and both must come out exactly as stored. This
    // holds even though 02:30 on that day does not exist as local time in the first zone, and
    // midnight on the other day does not exist in the second.
    for (const char* zone : {"Europe/Berlin", "Europe/Moscow"}) {
        qputenv("TZ", zone);
        tzset();
        web->BeginRequest();
        web->AddTableQuery(QStringLiteral("SELECT ID, EDIT_DT, AGREEMENT_WRITE_DT FROM [TABLE] WHERE ID IN ([IDS])"),
                           QStringLiteral("FLAT"), QStringLiteral("5"), 0);
        web->Post(server.baseUrl());
        web->EndRequest();
        const dvtest::SyncBlock* b = lastRequest().block(QStringLiteral("FLAT"), QStringLiteral("UPDATE"));
        sent << (b && b->rows.size() == 1 ? b->rows[0].join(u'|') : QString());
    }
    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    tzset();
    const QString stored = QStringLiteral("5|2024-03-31 02:30:00.125|1981-04-01 00:00:00.000");
    EXPECT_EQ(sent, (QStringList{stored, stored}));
}

// PHOTO_VIEW is never sent for OBJECT_PHOTO, so only ID and PHOTO_TYPE go. Other blobs go as
// Base64 with a CR LF after each 76 characters: 61 bytes give 84 characters, split 76 and 8. A
// NULL blob goes as NULL.
TEST_F(WebRequestTest, BinaryBlobsGoAsBase64AndOtherBlobsStayBehind) {
    exec(QStringLiteral(
        "INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, PHOTO_TYPE) VALUES (11, 3, 5, 1)"));
    {
        // The blobs are bound as parameters and committed in their own transaction, so the reading
        // transaction below sees them.
        fb::Transaction tr(db.db());
        fb::Query q(tr, QStringLiteral("INSERT INTO CONFIG_AGENCY (ID, AGENCY_ID, SECTION, BLOB_VAL) "
                                       "VALUES (:ID, 1, 'S', :B)"));
        q.setParam(QStringLiteral("ID"), 1);
        q.setParam(QStringLiteral("B"), QByteArray("\x01\x02\x03", 3));
        q.execute();
        q.setParam(QStringLiteral("ID"), 2);
        q.setParam(QStringLiteral("B"), QByteArray(61, '\xFF'));
        q.execute();
        q.setParam(QStringLiteral("ID"), 3);
        q.setNull(QStringLiteral("B"));
        q.execute();
        tr.commit();
    }
    fb::Transaction tr(db.db());
    fb::Query photos(tr, QStringLiteral("SELECT ID, PHOTO_TYPE, PHOTO_VIEW FROM OBJECT_PHOTO"));
    photos.open();
    ASSERT_TRUE(photos.next());
    // Field names and values are read from the current row of an open query; an empty list adds no
    // exceptions beyond the table's own.
    EXPECT_EQ(TWebTransfer::GetSendFieldNames(photos, QString()), u"ID"_qs + VS + u"PHOTO_TYPE"_qs);
    EXPECT_EQ(TWebTransfer::GetSendFieldValues(photos, QString()), u"11"_qs + VS + u"1"_qs);

    fb::Query blobs(tr, QStringLiteral("SELECT ID, BLOB_VAL FROM CONFIG_AGENCY ORDER BY ID"));
    blobs.open();
    QStringList values;
    while (blobs.next())
        values << TWebTransfer::GetSendFieldValues(blobs, QString());
    const QString line76 = QString(76, u'/');
    EXPECT_EQ(values, (QStringList{u"1"_qs + VS + u"AQID"_qs, u"2"_qs + VS + line76 + u"\r\n/////w=="_qs,
                                   u"3"_qs + VS + u"NULL"_qs}))
        << "a CR LF after every 76 characters";
}

// Never-sent fields are a pipe-delimited list per table, matched by exact name for both the table
// and the field. An extra list passed to GetSendFieldNames adds to the table's own, so only ID
// remains.
TEST_F(WebRequestTest, NeverSentFieldsFollowTheTable) {
    exec(QStringLiteral(
        "INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, AGENT_ID) VALUES (11, 3, 5, 5)"));
    fb::Transaction tr(db.db());
    fb::Query q(tr, QStringLiteral("SELECT ID, AGENT_ID, SERVER_DT FROM OBJECT_PHOTO"));
    q.open();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(GetTableExceptFields(QStringLiteral("OBJECT_PHOTO")),
              "|SERVER_DT|PHOTO_LIST|PHOTO_THUMB|PHOTO_CARD|PHOTO_VIEW|");
    EXPECT_EQ(GetTableExceptFields(QStringLiteral("FLAT")), "|SERVER_DT|");
    EXPECT_EQ(GetTableExceptFields(QStringLiteral("flat")), "") << "names match exactly";
    EXPECT_TRUE(IsExceptField(QStringLiteral("|SERVER_DT|PHOTO_LIST|"), QStringLiteral("PHOTO_LIST")));
    EXPECT_FALSE(IsExceptField(QStringLiteral("|SERVER_DT|PHOTO_LIST|"), QStringLiteral("PHOTO")));
    EXPECT_EQ(TWebTransfer::GetSendFieldNames(q, QStringLiteral("|AGENT_ID|")), "ID");
}

// A query naming a missing column fails with the operation error, and the log holds the database
// message and the error class.
TEST_F(WebRequestTest, FailingQueryGives16AndIsLogged) {
    web->BeginRequest();
    web->AddTableQuery(QStringLiteral("SELECT NO_SUCH_COLUMN FROM [TABLE]"), QStringLiteral("FLAT"),
                       QString(), 0);
    web->EndRequest();
    EXPECT_EQ(web->ResultCode(), wrOperationError);
    EXPECT_TRUE(webLog().contains(QStringLiteral("NO_SUCH_COLUMN"))) << webLog().toStdString();
    EXPECT_TRUE(webLog().contains(QStringLiteral("ErrorClass=EFIBError")));
}

// The same JPEG-like bytes go under two names. The content type follows the file name's extension,
// the upper-case JPG included, not the bytes.
TEST_F(WebRequestTest, FilePartIsTheFileWithItsKind) {
    QDir().mkpath(dir.path() + QStringLiteral("/Temp"));
    const QString jpeg = dir.path() + QStringLiteral("/Temp/11.JPG");
    const QString other = dir.path() + QStringLiteral("/Temp/plan.bin");
    for (const QString& name : {jpeg, other}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xFF\xD8\xFF\x00\x01", 5));
    }
    for (const auto& [file, type] :
         {std::pair{jpeg, "image/jpeg"}, std::pair{other, "application/octet-stream"}}) {
        web->BeginRequest();
        web->AddCommonFields(QStringLiteral("upload_file"));
        web->AddFile(QStringLiteral("photo"), file);
        web->Post(server.baseUrl());
        web->EndRequest();
        const SyncRequest r = lastRequest();
        ASSERT_GE(r.parts.size(), 8);
        // Parts 0 to 5 are the six common fields, so file_type and the file come right after them.
        EXPECT_EQ(r.parts[6].name, "file_type");
        EXPECT_EQ(r.parts[6].data, "photo");
        EXPECT_EQ(r.parts[7].name, "FILE");
        EXPECT_EQ(r.parts[7].fileName, QFileInfo(file).fileName());
        EXPECT_EQ(r.parts[7].contentType, type);
        EXPECT_EQ(r.parts[7].data, QByteArray("\xFF\xD8\xFF\x00\x01", 5));
    }
    web->BeginRequest();
    EXPECT_THROW(web->AddFile(QStringLiteral("photo"), dir.path() + QStringLiteral("/missing.jpg")),
                 Exception);
}

// With these arguments the test expects the given 700 to be kept, with 100 and 1500 around it. A
// client made with the small flag uses 50, 100 and 300 instead. SetSlowInternetParts(false) runs
// again at the end so that no slow-internet setting outlives the test.
TEST_F(WebRequestTest, BatchSizesComeFromTheProgramOrTheSmallParts) {
    SetSlowInternetParts(false);
    SetTransferParts(0, 700, -1);
    TWebTransfer normal(db.db(), QStringLiteral("blob.tmp"), false, context());
    EXPECT_EQ((QList<int>{normal.SendPart, normal.SmallPart, normal.MediumPart}),
              (QList<int>{100, 700, 1500}));
    TWebTransfer small(db.db(), QStringLiteral("bg_blob.tmp"), true, context());
    EXPECT_EQ((QList<int>{small.SendPart, small.SmallPart, small.MediumPart}), (QList<int>{50, 100, 300}));
    EXPECT_EQ(small.BlobFileName(), context().TempFolder + QStringLiteral("bg_blob.tmp"));
    SetSlowInternetParts(false);
    EXPECT_EQ(IfThenInt(true, 1, 2), 1);
    EXPECT_EQ(IfThenInt(false, 1, 2), 2);
}

// All queries of one request read one snapshot. Row 7, committed by another connection after the
// first query, is not seen by the second query, which returns only row 5.
TEST_F(WebRequestTest, QueriesRunInOneSnapshot) {
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID) VALUES (5, 5)"));
    web->BeginRequest();
    web->AddTableQuery(QStringLiteral("SELECT ID FROM [TABLE] WHERE ID IN ([IDS])"), QStringLiteral("FLAT"),
                       QStringLiteral("5,7"), 0);
    // A row committed by another connection after the client's first query stays unseen.
    exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID) VALUES (7, 5)"));
    // Same template and ids as the first query; only the block index differs, so any difference in
    // rows comes from the snapshot.
    web->AddTableQuery(QStringLiteral("SELECT ID FROM [TABLE] WHERE ID IN ([IDS])"), QStringLiteral("FLAT"),
                       QStringLiteral("5,7"), 1);
    web->Post(server.baseUrl());
    web->EndRequest();
    const SyncRequest r = lastRequest();
    ASSERT_EQ(r.blocks.size(), 2);
    EXPECT_EQ(r.blocks[1].rows, (QList<QStringList>{{"5"}}));
}

// The ids of a page bind to their own marks wherever the template names them: here :I1 comes
// before the list, so the marks are not the statement's parameters in their order.
TEST_F(WebRequestTest, PageIdsBindToTheirMarksWhereverTheTemplateNamesThem) {
    // The ids 5, 7 and 9 bind by mark name, and the result row 7 shows that :I1 took the page's
    // second id. Binding in statement order would have given 5. The second query shows that ids
    // given in any order are bound and the rows follow the SQL's ORDER BY.
    for (const int id : {5, 7, 9})
        exec(QStringLiteral("INSERT INTO FLAT (ID, AGENT_ID) VALUES (%1, 5)").arg(id));
    web->BeginRequest();
    web->AddTableQuery(QStringLiteral("SELECT ID FROM [TABLE] WHERE ID = :I1 AND ID IN ([IDS])"), QStringLiteral("FLAT"),
                       QStringLiteral("5,7,9"), 0);
    web->AddTableQuery(QStringLiteral("SELECT ID FROM [TABLE] WHERE ID IN ([IDS]) ORDER BY ID"), QStringLiteral("FLAT"),
                       QStringLiteral("9,5"), 1);
    ASSERT_EQ(web->ResultCode(), wrOK) << webLog().toStdString();
    web->Post(server.baseUrl());
    web->EndRequest();
    const SyncRequest r = lastRequest();
    ASSERT_EQ(r.blocks.size(), 2);
    EXPECT_EQ(r.blocks[0].rows, (QList<QStringList>{{"7"}}));
    EXPECT_EQ(r.blocks[1].rows, (QList<QStringList>{{"5"}, {"9"}}));
}

TEST(WebBase64, DecodingSkipsWhatIsNotBase64AndAppends) {
    // Base64ToStream writes after the byte the buffer already holds and returns the count of bytes
    // it wrote. AQID, once the CR LF and the blank are skipped, gives 3 bytes, and /w= gives 1.
    QByteArray bytes("x");
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    // Line breaks, blanks and padding in the middle are skipped alike.
    EXPECT_EQ(Base64ToStream("AQ\r\nI D", buffer), 3);
    EXPECT_EQ(Base64ToStream("/w=", buffer), 1);
    EXPECT_EQ(bytes, QByteArray("x\x01\x02\x03\xFF"));
}

// Codes 2 and 3 share one text, 18 has none, and every code from 1 to 17 has some; the messages
// are compared literally, as users see them.
TEST(WebResultTexts, CodesHaveTheirTexts) {
    EXPECT_EQ(WebResultText(0), "OK");
    EXPECT_EQ(WebResultText(2), WebResultText(3));
    EXPECT_EQ(
        WebResultText(2),
        "Не удалось выполнить операцию. Возможно нет связи с сервером.\r\nПопробуйте повторить позднее.");
    EXPECT_EQ(WebResultText(12), "На сервере ведутся работы. Попробуйте выполнить операцию позднее.");
    EXPECT_EQ(WebResultText(17), "Ошибка подключения к базе данных");
    EXPECT_EQ(WebResultText(18), "");
    for (int code = 1; code <= 17; ++code)
        EXPECT_FALSE(WebResultText(code).isEmpty()) << code;
}

} // namespace
