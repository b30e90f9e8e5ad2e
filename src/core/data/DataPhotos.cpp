// Photos of records and of private adverts: ids still to download, pictures to files, and the
// card renditions.
#include "core/data/Data.h"

#include "core/base/DataClasses.h"
#include "core/data/DataInternal.h"
#include "core/data/Pictures.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFile>

using namespace DataInternal;

namespace {

// The bytes go to the file as they are; an existing file is replaced.
void writeFile(const QString& fileName, const QByteArray& bytes) {
    // Truncate empties an existing file first. A short write counts as a failure, like a failed
    // open, and the thrown Exception carries the file name and the device's error text.
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Cannot write file %1: %2").arg(fileName, f.errorString()));
}

} // namespace

// Returns in one string the ids of the record's photos that have no PHOTO_VIEW yet, separated by
// '|'.
QString TDM::GetObjectPhotoIdsWithoutView(fb::Transaction& tr, int dataClass, qint64 id) {
    fb::Query q(tr, QStringLiteral(
                        "SELECT list(id, '|') PHOTO_IDS FROM OBJECT_PHOTO op WHERE op.data_class=:DATA_CLASS "
                        "and op.object_id=:OBJECT_ID and op.photo_view is null"));
    q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
    q.setParam(QStringLiteral("OBJECT_ID"), id);
    q.open();
    return q.next() ? q.field(QStringLiteral("PHOTO_IDS")).asString() : QString();
}

// The same for the photos of one private advert, read from OWN_PHOTO.
QString TDM::GetOwnPhotoIdsWithoutView(fb::Transaction& tr, qint64 ownId) {
    fb::Query q(tr,
                QStringLiteral("SELECT list(id, '|') PHOTO_IDS FROM OWN_PHOTO op WHERE op.own_id=:OWN_ID and "
                               "op.photo_view is null"));
    q.setParam(QStringLiteral("OWN_ID"), ownId);
    q.open();
    return q.next() ? q.field(QStringLiteral("PHOTO_IDS")).asString() : QString();
}

// Keeps only the ids whose OBJECT_PHOTO row has no view. For example, "5,6,7" where only 6 has a
// view yields "5,7". SetCommaText is not guarded here, so unreadable input throws to the caller.
QString TDM::FilterPhotoIdsWithoutView(fb::Transaction& tr, const QString& ids) {
    TIdList list(false);
    list.SetCommaText(ids);
    QStringList withView;
    // The ids are sent in pages of kIdPage; the loop ends at the first empty page text. For
    // example, 3200 ids make pages of 1500, 1500 and 200.
    for (int page = 1;; ++page) {
        const QString pageText = list.GetPageText(page, kIdPage);
        if (pageText.isEmpty())
            break;
        // Here list() joins with a comma, so the page results can be joined into one comma text
        // for RemoveListed.
        fb::Query q(
            tr, QStringLiteral("SELECT list(id, '%1') PHOTO_IDS FROM OBJECT_PHOTO op WHERE not op.photo_view "
                               "is null and op.id in (%2)")
                    .arg(QStringLiteral(","), pageText));
        q.open();
        // An aggregate over no matching rows still returns one row but with a null value; such a
        // page adds nothing.
        if (q.next() && !q.field(QStringLiteral("PHOTO_IDS")).isNull())
            withView << q.field(QStringLiteral("PHOTO_IDS")).asString();
    }
    list.RemoveListed(withView.join(u','));
    return list.GetCommaText();
}

// table and field are pasted into the statement text; only the id is a parameter. When no row
// matches, no file is written and the lambda still answers true.
bool TDM::SavePhotoViewToFile(fb::Transaction& tr, const QString& table, const QString& field, qint64 id,
                              const QString& fileName) {
    return run(tr, false, u"SELECT "_qs + field + u" FROM "_qs + table + u" WHERE (ID = :ID)"_qs, false,
               [&](fb::Query& q) {
                   q.setParam(QStringLiteral("ID"), id);
                   q.open();
                   if (q.next())
                       writeFile(fileName, q.field(0).asBytes());
                   return true;
               });
}

bool TDM::SaveObjectPhotoToFile(fb::Transaction& tr, const QString& fileName, qint64 id) {
    return SavePhotoViewToFile(tr, QStringLiteral("OBJECT_PHOTO"), QStringLiteral("PHOTO_VIEW"), id,
                               fileName);
}

bool TDM::SaveOwnPhotoToFile(fb::Transaction& tr, const QString& fileName, qint64 id) {
    return SavePhotoViewToFile(tr, QStringLiteral("OWN_PHOTO"), QStringLiteral("PHOTO_VIEW"), id, fileName);
}

// The defaults (class 0, type 1) remain when the photo row is missing.
void TDM::GetPhotoKind(fb::Transaction& tr, qint64 id, int& dataClass, int& photoType) {
    dataClass = 0;
    photoType = 1;
    run(tr, false, QStringLiteral("SELECT DATA_CLASS, PHOTO_TYPE FROM OBJECT_PHOTO WHERE (ID = :ID)"), false,
        [&](fb::Query& q) {
            q.setParam(QStringLiteral("ID"), id);
            q.open();
            if (q.next()) {
                dataClass = q.field(QStringLiteral("DATA_CLASS")).asInt();
                photoType = q.field(QStringLiteral("PHOTO_TYPE")).asInt();
            }
            return true;
        });
}

// photoTypes "0" stands for types 1 and 2. Unparseable kinds are logged and give false. A
// cancelled folder choice returns true, because nothing failed.
bool TDM::SavePhotosToFolder(QWidget* owner, fb::Transaction& tr, int dataClass, qint64 id,
                             const QString& photoTypes) {
    // The kinds go into the statement as numbers only.
    TIdList kinds(true);
    try {
        kinds.SetCommaText(photoTypes == u"0" ? QStringLiteral("1,2") : photoTypes);
    } catch (const Exception& e) {
        WriteErrorLog(e);
        return false;
    }
    QString folder;
    const QString title = QStringLiteral("Папка для сохранения изображений");
    const bool chosen =
        browseFolderHook ? browseFolderHook(owner, title, folder) : BrowseForFolder(owner, title, folder);
    if (!chosen)
        return true;

    // Advert photos are selected only by OWN_ID, so the requested kinds do not filter them.
    const bool advert = IsOwnDataClass(dataClass);
    QString sql;
    if (advert) {
        sql =
            QStringLiteral("SELECT ID, PHOTO_VIEW, PHOTO_TYPE FROM OWN_PHOTO WHERE (OWN_ID=:ID) ORDER BY ID");
    } else {
        // The parentheses close across the pieces. With kinds "1,2" the condition becomes
        // (OBJECT_ID=:ID) AND (PHOTO_TYPE IN(1,2)) AND (DATA_CLASS=:DATA_CLASS); without kinds the
        // middle part is left out.
        sql = QStringLiteral("SELECT ID, NPP, PHOTO_VIEW, PHOTO_TYPE FROM OBJECT_PHOTO WHERE (OBJECT_ID=:ID");
        if (!kinds.isEmpty())
            sql += u") AND (PHOTO_TYPE IN("_qs + kinds.GetCommaText() + u')';
        sql += QStringLiteral(") AND (DATA_CLASS=:DATA_CLASS) ORDER BY PHOTO_TYPE, NPP");
    }
    const QString prefix =
        advert ? u"Объявление "_qs + QString::number(id) : u"Объект "_qs + GetObjectNumberText(id);
    return run(tr, false, sql, false, [&](fb::Query& q) {
        q.setParam(QStringLiteral("ID"), id);
        // Only the record statement has a DATA_CLASS parameter; the advert statement has none.
        if (q.hasParam(QStringLiteral("DATA_CLASS")))
            q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
        q.open();
        int previousType = -1;
        int counter = 0;
        while (q.next()) {
            const int type = q.field(QStringLiteral("PHOTO_TYPE")).asInt();
            // The counter restarts each time the type changes. For example, rows of types 1, 1, 2
            // get the numbers 1, 2, 1 in their file names.
            counter = type == previousType ? counter + 1 : 1;
            previousType = type;
            const QString name =
                prefix + u' ' + PhotoKindCaption(type) + u' ' + QString::number(counter) + u".jpg"_qs;
            writeFile(QDir(folder).filePath(name), q.field(QStringLiteral("PHOTO_VIEW")).asBytes());
        }
        return true;
    });
}

// Renders a card from the view of every photo that has a view but no card yet. All updates run on
// DBUpdateTransaction and are committed once, after the query is closed.
void TDM::MakeMissingPhotoCards(int dataClass, qint64 id) {
    const bool advert = IsOwnDataClass(dataClass);
    fb::Query q(
        DBUpdateTransaction,
        advert
            ? QStringLiteral("SELECT ID, PHOTO_VIEW FROM OWN_PHOTO op WHERE op.own_id=:OWN_ID and not "
                             "(op.photo_view is null) and (op.photo_card is null)")
            : QStringLiteral("SELECT ID, PHOTO_VIEW FROM OBJECT_PHOTO op WHERE op.data_class=:DATA_CLASS and "
                             "op.object_id=:OBJECT_ID and not (op.photo_view is null) and "
                             "(op.photo_card is null)"));
    if (advert) {
        q.setParam(QStringLiteral("OWN_ID"), id);
    } else {
        q.setParam(QStringLiteral("DATA_CLASS"), dataClass);
        q.setParam(QStringLiteral("OBJECT_ID"), id);
    }
    const TPhotoParam card = GetPhotoParams(DataClass(dataClass))[3];
    const QString table = advert ? QStringLiteral("OWN_PHOTO") : QStringLiteral("OBJECT_PHOTO");
    q.open();
    while (q.next())
        SavePhotoCard(table, PictureFromBytes(q.field(QStringLiteral("PHOTO_VIEW")).asBytes()),
                      q.field(QStringLiteral("ID")).asInt64(), card.width, card.height);
    q.close();
    DBUpdateTransaction.commit();
}

// Does not commit; MakeMissingPhotoCards commits after its last photo. The table name is pasted
// into the statement.
void TDM::SavePhotoCard(const QString& table, const QImage& picture, qint64 photoId, int cardWidth,
                        int cardHeight) {
    fb::Query q(DBUpdateTransaction,
                u"UPDATE "_qs + table + u" SET PHOTO_CARD=:PHOTO_CARD WHERE ID=:PHOTO_ID"_qs);
    const QByteArray jpeg = PictureToJpeg(ResizeBitmapToFit(picture, cardWidth, cardHeight));
    // A picture that could not be read has no card; the row stays without one.
    q.setParam(QStringLiteral("PHOTO_CARD"), jpeg.isEmpty() ? QVariant() : QVariant(jpeg));
    q.setParam(QStringLiteral("PHOTO_ID"), photoId);
    q.execute();
}
