#pragma once

// Card line lists as tables: one row per line of a card, run in order by one builder over the
// card model's adders. The estate, offer, demand, contact and company cards declare their lines
// this way; blocks of lines that a card builds by code are rows too.

#include "cards/CardData.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>

enum class TCardLineAdder : quint8 { Group, Field, Boolean, Reference, Object, Block };

// When a line is added; a row without flags is always added.
enum TCardLineWhen : quint16 {
    clwAlways = 0,
    clwScreenOnly = 1,       // not in a document
    clwDocumentOnly = 2,     // only in a document
    clwNotPdf = 4,           // not in a PDF
    clwOffer = 8,            // only for an offer
    clwDemand = 16,          // only for a demand
    clwViewerScope = 32,     // only within the viewer's scope
    clwOwnAgency = 64,       // not for another agency's record
    clwNotForeignPdf = 128,  // left out for another agency's record in a PDF
    clwFullAddress = 256,    // not in the simplified address mode
    clwBedroomCity = 512,    // only in a city that counts bedrooms
    clwPdfOnly = 1024,       // only in a PDF
};

struct TCardLine {
    TCardLineAdder Adder = TCardLineAdder::Field;
    // The field or line name; for Object the line's name, for Block the block's key.
    const char* Name = "";
    const char* Caption = "";
    int ReferenceKind = 0;
    int ReferenceAttribute = 0;
    const char* Prefix = "";
    const char* Suffix = "";
    const char* TrueText = "";
    // Object: the visibility name of the item and the key of the item the card makes.
    const char* ObjectName = "";
    const char* ObjectKey = "";
    // 0 a normal line, 1 caption and value together in the first column.
    quint8 Inline = 0;
    int FontSize = 0;
    int FontStyle = 0; // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    bool IsLink = false;
    quint16 When = clwAlways;
    // The caption in a city that counts bedrooms (empty: the same).
    const char* BedroomCaption = "";
    // Data classes the line is for, as bits 1 << DataClass; 0 for every class.
    quint32 Kinds = 0;
};

// The bit of a data class in TCardLine::Kinds.
constexpr quint32 CardKind(int dataClass) {
    return quint32(1) << dataClass;
}

// What the rows are checked against, and what makes their items and runs their blocks.
struct TCardLineContext {
    bool DocumentMode = false;
    bool ForPdf = false;
    bool BedroomCounting = false;
    bool InViewerScope = false;
    bool ForeignAgency = false;
    bool SimplifiedAddress = false;
    int DataClass = 0;
    // The caption that a row's caption text is replaced with, by key (e.g. the multi-listing one).
    std::function<QString(const QString& caption)> Caption;
    std::function<std::unique_ptr<TCardItemObject>(const QString& key)> MakeObject;
    std::function<void(const QString& key)> RunBlock;
};

// Whether the row is added in the context.
bool CardLineWanted(const TCardLine& line, const TCardLineContext& context);
// Adds the wanted rows in order; the index of the last line added, -1 for none.
int BuildCardLines(TCardData& data, const TCardLineContext& context, std::span<const TCardLine> lines);
inline int BuildCardLines(TCardData& data, const TCardLineContext& context, std::initializer_list<TCardLine> lines) {
    return BuildCardLines(data, context, std::span<const TCardLine>(lines.begin(), lines.size()));
}

// Short makers of the rows, for the line tables of the cards' source files.
namespace CardRows {

// The conditions the tables use most.
constexpr quint16 kScreen = clwScreenOnly;
constexpr quint16 kFull = clwFullAddress;
constexpr quint16 kBC = clwBedroomCity;

// The rows of the line tables: a field, a reference (attribute 4, the entry's name), a boolean
// with its true text, a rich line the card makes by key, a block of lines.
constexpr TCardLine F(const char* name, const char* caption = "", const char* suffix = "") {
    return {.Name = name, .Caption = caption, .Suffix = suffix};
}
constexpr TCardLine R(const char* name, const char* caption, int kind) {
    return {.Adder = TCardLineAdder::Reference, .Name = name, .Caption = caption, .ReferenceKind = kind,
            .ReferenceAttribute = 4};
}
constexpr TCardLine B(const char* name, const char* caption, const char* trueText) {
    return {.Adder = TCardLineAdder::Boolean, .Name = name, .Caption = caption, .TrueText = trueText};
}
constexpr TCardLine O(const char* objectName, const char* key, const char* caption) {
    return {.Adder = TCardLineAdder::Object, .Caption = caption, .ObjectName = objectName, .ObjectKey = key};
}
constexpr TCardLine K(const char* key) {
    return {.Adder = TCardLineAdder::Block, .Name = key};
}
// Modifiers of a row.
constexpr TCardLine big(TCardLine l) {
    l.FontSize = 11;
    l.FontStyle = 1;
    return l;
}
constexpr TCardLine inl(TCardLine l) {
    l.Inline = 1;
    return l;
}
constexpr TCardLine only(quint32 kinds, TCardLine l) {
    l.Kinds = kinds;
    return l;
}
constexpr TCardLine when(quint16 flags, TCardLine l) {
    l.When |= flags;
    return l;
}
constexpr TCardLine bc(const char* bedroomCaption, TCardLine l) {
    l.BedroomCaption = bedroomCaption;
    return l;
}
constexpr TCardLine prefixed(const char* prefix, TCardLine l) {
    l.Prefix = prefix;
    return l;
}
constexpr TCardLine link(TCardLine l) {
    l.IsLink = true;
    return l;
}

} // namespace CardRows
