// The rows of a card line table and when each is added.
#include "cards/CardLines.h"

#include <gtest/gtest.h>

namespace {

// Each row gives a line's When flags, its Kinds mask, a context and the expected answer of
// CardLineWanted. The expectations are as follows. clwAlways survives even a foreign agency's PDF.
// ScreenOnly and DocumentOnly split on DocumentMode. NotPdf drops only when ForPdf. Offer keeps
// class 3 and drops 4, while Demand keeps 4 and drops 11. ViewerScope needs InViewerScope.
// OwnAgency drops on ForeignAgency. NotForeignPdf drops only when PDF and foreign agency meet.
TEST(CardLinesTest, EachConditionLeavesOutItsRowsAndKeepsTheOthers) {
    struct Case {
        quint16 when;
        quint32 kinds;
        TCardLineContext context;
        bool wanted;
    };
    // Positional order is DocumentMode, ForPdf, InViewerScope, ForeignAgency, DataClass. Every
    // other field keeps the TCardLineContext default.
    const auto ctx = [](bool document, bool pdf, bool scope, bool foreign, int dataClass) {
        TCardLineContext c;
        c.DocumentMode = document;
        c.ForPdf = pdf;
        c.InViewerScope = scope;
        c.ForeignAgency = foreign;
        c.DataClass = dataClass;
        return c;
    };
    // The last two rows set a Kinds mask of CardKind(3) | CardKind(5). That line is kept for
    // DataClass 5 and dropped for DataClass 1, even with clwAlways.
    const Case cases[] = {
        {clwAlways, 0, ctx(true, true, false, true, 4), true},
        {clwScreenOnly, 0, ctx(false, false, false, false, 3), true},
        {clwScreenOnly, 0, ctx(true, false, false, false, 3), false},
        {clwDocumentOnly, 0, ctx(false, false, false, false, 3), false},
        {clwDocumentOnly, 0, ctx(true, false, false, false, 3), true},
        {clwNotPdf, 0, ctx(true, false, false, false, 3), true},
        {clwNotPdf, 0, ctx(true, true, false, false, 3), false},
        {clwOffer, 0, ctx(false, false, false, false, 3), true},
        {clwOffer, 0, ctx(false, false, false, false, 4), false},
        {clwDemand, 0, ctx(false, false, false, false, 4), true},
        {clwDemand, 0, ctx(false, false, false, false, 11), false},
        {clwViewerScope, 0, ctx(false, false, false, false, 3), false},
        {clwViewerScope | clwScreenOnly, 0, ctx(false, false, true, false, 3), true},
        {clwOwnAgency, 0, ctx(false, false, true, true, 3), false},
        {clwNotForeignPdf, 0, ctx(true, false, false, true, 3), true}, // Word keeps it
        {clwNotForeignPdf, 0, ctx(true, true, false, false, 3), true}, // own agency's PDF too
        {clwNotForeignPdf, 0, ctx(true, true, false, true, 3), false},
        {clwAlways, CardKind(3) | CardKind(5), ctx(false, false, false, false, 5), true},
        {clwAlways, CardKind(3) | CardKind(5), ctx(false, false, false, false, 1), false},
    };
    // The index goes into the failure message, so a failing row can be found in the table.
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fresh line per case, so only When and Kinds differ from the TCardLine defaults.
        TCardLine line;
        line.When = cases[i].when;
        line.Kinds = cases[i].kinds;
        EXPECT_EQ(CardLineWanted(line, cases[i].context), cases[i].wanted) << "case " << i;
    }
}

// A minimal card model: every field visible, no dataset.
class TPlainData : public TCardData {
public:
    // Both trailing pointers are null, so the builder runs with no dataset behind the card.
    TPlainData() : TCardData(nullptr, false, 1, 3, nullptr, nullptr) {}
    // The builder never needs a title, so none is made.
    void MakeTitle() override {}
};

// A rich line whose only role is to exist: the MakeObject hook below returns it for the key
// "Known".
class TNamedObject : public TCardItemObject {
public:
    void Load() override {}
    int MeasureHeight(QTreeView*, const QStyleOptionViewItem&, const QModelIndex&) override { return 1; }
    void Paint(QTreeView*, QPainter*, const QRect&, int, const QModelIndex&) override {}
};

// Nine specs yield six items. The Object spec keyed "Unknown" gets no object, and the Block spec
// only runs its hook. NOTE is clwDocumentOnly and is dropped, because the context leaves
// DocumentMode at its default.
TEST(CardLinesTest, TheBuilderRunsTheRowsInOrderWithTheirCaptionsObjectsAndBlocks) {
    TPlainData data;
    QStringList blocks;
    TCardLineContext c;
    c.DataClass = 3;
    c.BedroomCounting = true;
    // The hook is applied to both Caption and TrueText, as items 3's checks show: "{MLS}" becomes
    // "МЛС" in each.
    c.Caption = [](const QString& caption) {
        QString text = caption;
        return text.replace(QLatin1String("{MLS}"), QStringLiteral("МЛС"));
    };
    // Returning null makes the builder skip the spec, so no item is added for it.
    c.MakeObject = [](const QString& key) -> std::unique_ptr<TCardItemObject> {
        if (key == QLatin1String("Known"))
            return std::make_unique<TNamedObject>();
        return nullptr;
    };
    // A Block spec adds no item itself; it only hands its Name to this hook.
    c.RunBlock = [&](const QString& key) { blocks << key; };
    const int last = BuildCardLines(
        data, c,
        {{.Adder = TCardLineAdder::Group, .Caption = "Квартира"},
         {.Name = "ROOM_COUNT", .Caption = "Комнат:", .BedroomCaption = "Спален:"},
         {.Adder = TCardLineAdder::Reference, .Name = "CITY_ID", .Caption = "Город:", .ReferenceKind = 1003,
          .ReferenceAttribute = 4},
         {.Adder = TCardLineAdder::Boolean, .Name = "PUBLISH_MLS", .Caption = "{MLS}", .TrueText = "Да {MLS}"},
         {.Adder = TCardLineAdder::Object, .Name = "X", .ObjectName = "X", .ObjectKey = "Unknown"},
         {.Adder = TCardLineAdder::Object, .Name = "Y", .Caption = "Объект:", .ObjectName = "Y", .ObjectKey = "Known"},
         {.Adder = TCardLineAdder::Block, .Name = "AgentLines"},
         {.Name = "NOTE", .Inline = 1, .FontStyle = 1, .When = clwDocumentOnly},
         {.Name = "PRICE", .Caption = "Цена:", .Inline = 1, .FontSize = 12, .FontStyle = 1}});
    // Traced: group 0, ROOM_COUNT 1, CITY_ID 2, PUBLISH_MLS 3, Y 4, PRICE 5.
    ASSERT_EQ(data.GetCount(), 6);
    // The builder returns the index of the last item it added, here PRICE.
    EXPECT_EQ(last, 5);
    EXPECT_EQ(blocks, QStringList{"AgentLines"});
    EXPECT_TRUE(data.GetItem(0)->IsGroup);
    // BedroomCounting is set, so BedroomCaption replaces Caption.
    EXPECT_EQ(data.GetItem(1)->Caption, QStringLiteral("Спален:"));
    EXPECT_EQ(data.GetItem(2)->ReferenceKind, 1003);
    EXPECT_EQ(data.GetItem(2)->ReferenceAttribute, 4);
    EXPECT_EQ(data.GetItem(3)->Caption, QStringLiteral("МЛС"));
    EXPECT_EQ(data.GetItem(3)->TrueText, QStringLiteral("Да МЛС"));
    ASSERT_NE(data.GetItem(4)->ItemObject, nullptr);
    // Item 4 is Y, which shows that X left no item behind.
    EXPECT_EQ(data.GetItem(4)->Name, QStringLiteral("Y"));
    EXPECT_EQ(data.GetItem(5)->Inline, 1);
    EXPECT_EQ(data.GetItem(5)->FontSize, 12);
    EXPECT_EQ(data.GetItem(5)->FontStyle, 1);
}

} // namespace
