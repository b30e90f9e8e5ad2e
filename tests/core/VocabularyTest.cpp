/*
 * Pins down the data-class vocabulary: the section each code belongs to, table names and short
 * codes, Russian captions and noun forms, the offer, demand and own-estate questions, folder
 * names, photo kinds and sizes, and the placeholder pictures. Codes outside the known set are
 * checked to give empty or zero answers, or an EInvalidArgument. The last tests compare the
 * program's Windows-1251 table with glibc's iconv byte by byte and check that encoding marks
 * characters the code page lacks. The placeholder test loads the pictures before any assignment
 * and frees them at its end.
 */
#include "support/Printers.h"

#include "core/base/DataClasses.h"
#include "platform/Exceptions.h"
#include "platform/Win1251.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <set>

namespace {

TEST(VocabDataClass, ParentDataClassCoversWholeRangesAndRejectsTheRest) {
    // Each code maps to its section: 1 and 2 give 1, 3 to 10 give 255, 11 to 13 give 11, and 21 to
    // 29 give 254; the section codes 255 and 254 map to themselves.
    const struct {
        int code;
        int section;
    } ok[] = {{1, 1}, {2, 1}, {3, 255}, {10, 255}, {255, 255}, {11, 11}, {12, 11}, {13, 11},
              {21, 254}, {22, 254}, {29, 254}, {254, 254}};
    for (const auto& c : ok)
        EXPECT_EQ(ParentDataClass(c.code), c.section) << c.code;

    // Codes in the gaps, zero and 253 throw EInvalidArgument, and its message carries the code.
    for (int code : {0, 14, 20, 30, 31, 253}) {
        try {
            ParentDataClass(code);
            ADD_FAILURE() << "no error for " << code;
        } catch (const EInvalidArgument& e) {
            EXPECT_EQ(e.message(), QStringLiteral("ParentDataClass not supported for DataClass=%1").arg(code));
        }
    }
}

TEST(VocabDataClass, TableNamesAreExactAndCaseSensitive) {
    // Lookup is exact: a different case, a trailing blank or an empty name all give 0.
    EXPECT_EQ(TableNameToDataClass(QStringLiteral("FLAT")), 3);
    EXPECT_EQ(TableNameToDataClass(QStringLiteral("flat")), 0);
    EXPECT_EQ(TableNameToDataClass(QStringLiteral("FLAT ")), 0);
    EXPECT_EQ(TableNameToDataClass(QString()), 0);
    EXPECT_EQ(DataClassToTableName(31), QStringLiteral("OWN_AGENCY"));
    EXPECT_EQ(DataClassToTableName(12), QString());

    std::set<QString> shortCodes;
    // Every data class must round-trip through its table name, and each short code is collected to
    // check that none repeats.
    for (DataClass dc : AllDataClasses()) {
        EXPECT_EQ(TableNameToDataClass(DataClassToTableName(dc)), dc);
        shortCodes.insert(DataClassToShortCode(dc));
    }
    EXPECT_EQ(shortCodes.size(), AllDataClasses().size()) << "short codes name files and must differ";
    EXPECT_EQ(DataClassToShortCode(3), QStringLiteral("FO"));
    EXPECT_EQ(DataClassToShortCode(23), QStringLiteral("OWF"));
    EXPECT_EQ(DataClassToShortCode(0), QString());
}

TEST(VocabDataClass, CaptionsOfDataClassesAndSections) {
    // Code 31 has a caption but no section caption, 12 has neither, and the section codes 255 and
    // 254 give the same text for both.
    const struct {
        int code;
        const char* caption;
        const char* section;
    } rows[] = {
        {1, "Объект - коммерческая недвижимость", "Коммерческая недвижимость"},
        {4, "Заявка - квартира", "Квартиры"},
        {11, "Клиент", "Клиенты"},
        {13, "Организация", "Организации"},
        {29, "Частное объявление - земля, дача", "Земля и дачи"},
        {31, "Агентство", ""},
        {255, "Жилая недвижимость", "Жилая недвижимость"},
        {254, "Объявления", "Объявления"},
        {12, "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(DataClassCaption(r.code), QString::fromUtf8(r.caption)) << r.code;
        EXPECT_EQ(DataClassSectionCaption(r.code), QString::fromUtf8(r.section)) << r.code;
    }
}

TEST(VocabDataClass, NounFormsKindAndGender) {
    const struct {
        DataClass dc;
        const char *gen, *acc, *plural, *dat, *ins, *plIns;
        int gender;
    } rows[] = {
        {11, "клиента", "клиента", "клиентов", "клиенту", "клиентом", "клиентами", 1},
        {13, "организации", "организацию", "организации", "организации", "организацей", "организациями", 2},
        {3, "объекта", "объект", "объекты", "объекту", "объектом", "объектами", 1},
        {23, "объекта", "объект", "объекты", "объекту", "объектом", "объектами", 1},
        {10, "заявки", "заявку", "заявки", "заявке", "заявкой", "заявками", 2},
    };
    // Each row checks six case forms of the noun and its gender; codes 3 and 23 share one set of
    // forms.
    for (const auto& r : rows) {
        EXPECT_EQ(DataClassNameGenitive(r.dc), QString::fromUtf8(r.gen)) << int(r.dc);
        EXPECT_EQ(DataClassNameAccusative(r.dc), QString::fromUtf8(r.acc)) << int(r.dc);
        EXPECT_EQ(DataClassNamePlural(r.dc), QString::fromUtf8(r.plural)) << int(r.dc);
        EXPECT_EQ(DataClassNameDative(r.dc), QString::fromUtf8(r.dat)) << int(r.dc);
        EXPECT_EQ(DataClassNameInstrumental(r.dc), QString::fromUtf8(r.ins)) << int(r.dc);
        EXPECT_EQ(DataClassNamePluralInstrumental(r.dc), QString::fromUtf8(r.plIns)) << int(r.dc);
        EXPECT_EQ(DataClassGender(r.dc), r.gender) << int(r.dc);
    }
    // The kinds fixed here: 9 gives 1, 10 gives 2, and 11 and 21 give 0.
    EXPECT_EQ(GetDataClassKind(9), 1);
    EXPECT_EQ(GetDataClassKind(10), 2);
    EXPECT_EQ(GetDataClassKind(11), 0);
    EXPECT_EQ(GetDataClassKind(21), 0);
}

// Contacts and companies are odd codes too, and private adverts and agencies sit above 20: the
// questions must not take them for offers.
TEST(VocabDataClass, OffersDemandsAdvertsAndTheirCounterparts) {
    struct Row {
        DataClass dc;
        bool estate, offer, demand, own;
    };
    for (const Row& r : {Row{DC_COMMERCE, true, true, false, false}, Row{DC_LAND_DEMAND, true, false, true, false},
                         Row{DC_CONTACT, false, false, false, false}, Row{DC_COMPANY, false, false, false, false},
                         Row{DC_OWN_COMMERCE, false, false, false, true}, Row{DC_OWN_LAND, false, false, false, true},
                         Row{DC_OWN_AGENCY, false, false, false, false}, Row{0, false, false, false, false}}) {
        EXPECT_EQ(IsEstateDataClass(r.dc), r.estate) << int(r.dc);
        EXPECT_EQ(IsOfferDataClass(r.dc), r.offer) << int(r.dc);
        EXPECT_EQ(IsDemandDataClass(r.dc), r.demand) << int(r.dc);
        EXPECT_EQ(IsOwnEstateDataClass(r.dc), r.own) << int(r.dc);
    }
    // The counterpart works in both directions, from an offer to its demand and back.
    EXPECT_EQ(CounterpartDataClass(DC_FLAT), DC_FLAT_DEMAND);
    EXPECT_EQ(CounterpartDataClass(DC_LAND_DEMAND), DC_LAND);
}

TEST(VocabDataClass, FoldersAndAdvertTypes) {
    // Folder names put a backslash between levels; 13 has a single level and 23 has none.
    EXPECT_EQ(DataClassFolderName(2), QStringLiteral("Коммерческая\\Заявки"));
    EXPECT_EQ(DataClassFolderName(9), QStringLiteral("Земля\\Объекты"));
    EXPECT_EQ(DataClassFolderName(13), QStringLiteral("Организации"));
    EXPECT_EQ(DataClassFolderName(23), QString());
    EXPECT_EQ(AdvertTypeCaption(1), QStringLiteral("Посредники"));
    EXPECT_EQ(AdvertTypeCaption(3), QString());
}

TEST(VocabDataClass, PhotoKindsAndImageNames) {
    EXPECT_EQ(PhotoKindCaption(4), QStringLiteral("Фото (сл)"));
    EXPECT_EQ(PhotoKindCode(4), QStringLiteral("photo-private"));
    EXPECT_EQ(PhotoKindCode(0), QString());
    // Image names must match exactly: the empty name gives kind 0, and any other unknown name,
    // including one in lower case or with a trailing blank, gives -1.
    const struct {
        const char* name;
        int kind;
    } rows[] = {{"", 0}, {"IMG_PHOTO", 1}, {"IMG_PLAN", 2}, {"IMG_MAP", 3}, {"IMG_PRIVATE", 4},
                {"img_photo", -1}, {"IMG_PHOTO ", -1}};
    for (const auto& r : rows)
        EXPECT_EQ(PhotoKindByImageName(QString::fromUtf8(r.name)), r.kind) << r.name;
}

TEST(VocabDataClass, PhotoParamsPerDataClass) {
    // The result has four slots, each holding a name, a width and a height; code 27 shares all
    // four with code 3.
    const TPhotoParams flat = GetPhotoParams(3);
    EXPECT_EQ(flat[0], (TPhotoParam{QStringLiteral("PHOTO_LIST"), 23, 21}));
    EXPECT_EQ(flat[1], (TPhotoParam{QStringLiteral("PHOTO_VIEW"), 900, 900}));
    EXPECT_EQ(flat[2], (TPhotoParam{QStringLiteral("PHOTO_THUMB"), 67, 50}));
    EXPECT_EQ(flat[3], (TPhotoParam{QStringLiteral("PHOTO_CARD"), 205, 154}));
    EXPECT_EQ(GetPhotoParams(27), flat);
    EXPECT_EQ(GetPhotoParams(11)[2], (TPhotoParam{QStringLiteral("PHOTO_THUMB"), 37, 50}));
    EXPECT_EQ(GetPhotoParams(13)[1], (TPhotoParam{QStringLiteral("PHOTO_VIEW"), 298, 96}));
    // Classes without photos and unknown codes get four default parameters.
    for (DataClass dc : {DataClass(31), DataClass(0), DataClass(12)})
        for (const TPhotoParam& p : GetPhotoParams(dc))
            EXPECT_EQ(p, TPhotoParam{}) << int(dc);

    int w = -1, h = -1;
    // Both outputs start at -1, so the 0 by 0 expected for class 31 shows that the call wrote
    // them.
    GetPhotoViewSize(11, w, h);
    EXPECT_EQ(w, 72);
    EXPECT_EQ(h, 96);
    GetPhotoViewSize(31, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST(VocabDataClass, PlaceholderPicturesByDataClassAndPhotoKind) {
    // The pictures must be loaded before any assignment, and every later check relies on this.
    ASSERT_TRUE(LoadPlaceholderPictures());
    QImage contact, company, photo, plan;
    // Each of the four combinations yields a picture, and contact differs from company, photo from
    // plan, and contact from photo.
    AssignPlaceholderPicture(contact, 11, 0);
    AssignPlaceholderPicture(company, 13, 2);
    AssignPlaceholderPicture(photo, 25, 1);
    AssignPlaceholderPicture(plan, 4, 2);
    for (const QImage* img : {&contact, &company, &photo, &plan})
        ASSERT_FALSE(img->isNull());
    EXPECT_NE(contact, company);
    EXPECT_NE(photo, plan);
    EXPECT_NE(contact, photo);

    // Every other combination leaves the picture as it was.
    QImage kept(3, 3, QImage::Format_RGB32);
    // A red 3x3 image makes any change visible when compared with the copy kept in before.
    kept.fill(Qt::red);
    const QImage before = kept;
    AssignPlaceholderPicture(kept, 3, 3);
    AssignPlaceholderPicture(kept, 31, 1);
    AssignPlaceholderPicture(kept, 12, 1);
    EXPECT_EQ(kept, before);

    // After freeing, assignment writes nothing, so a null image stays null.
    FreePlaceholderPictures();
    QImage none;
    AssignPlaceholderPicture(none, 11, 0);
    EXPECT_TRUE(none.isNull());
}

// glibc's own CP1251 table, as an independent reading of each byte.
QString iconvDecode(unsigned char byte) {
    // A converter is opened and closed for each byte, so no state carries over from one byte to
    // the next.
    iconv_t cd = iconv_open("UTF-16LE", "CP1251");
    char in[1] = {char(byte)};
    char16_t out[4] = {};
    char* pin = in;
    char* pout = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof(out);
    const size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    // A byte that glibc cannot map returns an empty string, which then fails against the program's
    // one-character result.
    if (r == size_t(-1))
        return {};
    // The length is the number of bytes written divided by two, the size of a UTF-16 code unit.
    return QString::fromUtf16(out, qsizetype((sizeof(out) - outLeft) / 2));
}

TEST(VocabWin1251, EveryByteDecodesAsGlibcReadsItAndRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString text = Win1251::decode(one);
        // Every byte, mapped or not, must decode to exactly one character.
        ASSERT_EQ(text.size(), 1) << b;
        // Byte 0x98 is left out of the comparison with glibc but must still round-trip below.
        if (b != 0x98) {
            EXPECT_EQ(text, iconvDecode(uchar(b))) << "byte " << b;
        }
        // Encoding the decoded character must give back the original byte, for all 256 values.
        EXPECT_EQ(Win1251::encode(text), one) << "byte " << b;
    }
}

TEST(VocabWin1251, EncodesRussianTextAndMarksWhatTheCodePageLacks) {
    // Letters and signs that the code page holds each encode to a single byte.
    EXPECT_EQ(Win1251::encode(QStringLiteral("Ёж №5 €")), QByteArray("\xA8\xE6 \xB9" "5 \x88"));
    EXPECT_EQ(Win1251::decode(QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2")), QStringLiteral("Привет"));
    // A CJK character, a character outside the basic plane (one "?", not two) and U+FFFD.
    EXPECT_EQ(Win1251::encode(QStringLiteral("a中b") + QString::fromUtf8("\xF0\x9F\x98\x80") + QChar(0xFFFD)),
              QByteArray("a?b??"));
    // An empty string encodes to an empty array.
    EXPECT_EQ(Win1251::encode(QString()), QByteArray());
}

} // namespace
