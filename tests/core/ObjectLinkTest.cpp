#include "support/Printers.h"

#include "core/base/ObjectLink.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The class becomes its lower-case table name and the id is written as is, negatives included;
// classes 0, 12 and 255 have no table and raise with the class number in the message.
TEST(ObjectLink, MakeWritesLowerCaseTableAndId) {
    EXPECT_EQ(MakeObjectLink(3, 120000045), QStringLiteral("dv://flat.id=120000045"));
    EXPECT_EQ(MakeObjectLink(2, 7), QStringLiteral("dv://commerce_demand.id=7"));
    EXPECT_EQ(MakeObjectLink(11, -5), QStringLiteral("dv://contact.id=-5"));
    for (DataClass dc : {DataClass(0), DataClass(12), DataClass(255)}) {
        try {
            MakeObjectLink(dc, 1);
            ADD_FAILURE() << "no error for " << int(dc);
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Неверное значение DataClass (%1).").arg(int(dc)));
        }
    }
}

TEST(ObjectLink, RoundTripForEveryDataClass) {
    for (DataClass dc : AllDataClasses()) {
        // The largest qint64 must survive the text round trip for every class.
        for (qint64 id : {qint64(1), qint64(120000045), qint64(-42), std::numeric_limits<qint64>::max()}) {
            DataClass parsedClass = 0;
            qint64 parsedId = 0;
            TDVLinkParser::Parse(MakeObjectLink(dc, id), parsedClass, parsedId);
            EXPECT_EQ(parsedClass, dc);
            EXPECT_EQ(parsedId, id);
        }
    }
}

TEST(ObjectLink, ParseAcceptsCaseSchemeVariantsAndBlanks) {
    const char* links[] = {
        "dv://flat.id=120000045",  "DV://FLAT.ID=120000045/", "dv:flat.id=120000045",
        "Dv:// flat.Id = 120000045 /",
    };
    for (const char* link : links) {
        // Outputs start at 99 so that a parse which left them untouched would fail.
        DataClass dc = 99;
        qint64 id = 99;
        TDVLinkParser::Parse(QString::fromLatin1(link), dc, id);
        EXPECT_EQ(dc, 3) << link;
        EXPECT_EQ(id, 120000045) << link;
    }
    // IsLink checks only the scheme, case-insensitively: "DV:x" counts, while "dv" alone and
    // another scheme do not.
    EXPECT_TRUE(TDVLinkParser::IsLink(QStringLiteral("DV:x")));
    EXPECT_FALSE(TDVLinkParser::IsLink(QStringLiteral("dv")));
    EXPECT_FALSE(TDVLinkParser::IsLink(QStringLiteral("http://flat.id=1")));
}

// Rows cover a foreign scheme, an empty text, an extra or missing "=", a field other than id,
// unknown classes, and ids that are zero, non-numeric, empty or beyond qint64.
TEST(ObjectLink, EachKindOfBadLinkHasItsOwnMessage) {
    const struct {
        const char* link;
        const char* message;
    } rows[] = {
        {"http://flat.id=1", "Параметр 'http://flat.id=1' не является DV-ссылкой."},
        {"", "Параметр '' не является DV-ссылкой."},
        {"dv://flat.id=1=2", "Неверный формат DV-ссылки (flat.id=1=2)."},
        {"dv://flat.id", "Неверный формат DV-ссылки (flat.id)."},
        {"dv://flat.code=1", "Неверный параметр DV-ссылки (flat.code)."},
        {"dv://id=1", "Неверный параметр DV-ссылки (id)."},
        {"dv://street.id=1", "Класс объекта не определен (street)."},
        {"dv://Flat_X.id=1", "Класс объекта не определен (Flat_X)."},
        {"dv://flat.id=0", "Id объекта не определен (0)."},
        {"dv://flat.id=abc", "Id объекта не определен (abc)."},
        {"dv://flat.id=", "Id объекта не определен ()."},
        {"dv://flat.id=99999999999999999999", "Id объекта не определен (99999999999999999999)."},
    };
    for (const auto& r : rows) {
        DataClass dc = 99;
        qint64 id = 99;
        try {
            TDVLinkParser::Parse(QString::fromUtf8(r.link), dc, id);
            ADD_FAILURE() << "no error for " << r.link;
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(r.message)) << r.link;
        }
        // Each failed parse also resets both outputs to 0.
        EXPECT_EQ(dc, 0) << r.link;
        EXPECT_EQ(id, 0) << r.link;
    }
}

TEST(ObjectLink, StripSchemeAndClassCode) {
    EXPECT_EQ(TDVLinkParser::StripScheme(QStringLiteral("dv://a.id=1/")), QStringLiteral("a.id=1"));
    // Only one trailing slash is removed: "dv:a.id=1//" keeps "a.id=1/"; ExtractClassCode returns
    // the text before the dot, case kept.
    EXPECT_EQ(TDVLinkParser::StripScheme(QStringLiteral("dv:a.id=1//")), QStringLiteral("a.id=1/"));
    EXPECT_EQ(TDVLinkParser::ExtractClassCode(QStringLiteral("own_flat.ID")), QStringLiteral("own_flat"));
}

} // namespace
