/*
 * Turns a card's line table into card items. Each row is checked against the context's flags and
 * kinds, and a wanted row goes through the card data adder its Adder names, gets its style, and
 * becomes the last index added. Object rows take their item from the context's MakeObject and are
 * skipped when it gives none. Block rows only call the context's RunBlock with the row's name, so
 * a block's lines are added by the card between the table's rows.
 */
#include "cards/CardLines.h"

namespace {

QString lineText(const char* s) {
    return QString::fromUtf8(s);
}

} // namespace

// Each When flag vetoes the row on its own, so a row with several flags must pass all of them;
// e.g. clwOffer | clwNotPdf keeps the row only for a class of kind 1 outside a PDF.
bool CardLineWanted(const TCardLine& line, const TCardLineContext& c) {
    const quint16 w = line.When;
    const int kind = GetDataClassKind(DataClass(c.DataClass));
    if ((w & clwScreenOnly) && c.DocumentMode)
        return false;
    if ((w & clwDocumentOnly) && !c.DocumentMode)
        return false;
    if ((w & clwNotPdf) && c.ForPdf)
        return false;
    if ((w & clwPdfOnly) && !c.ForPdf)
        return false;
    if ((w & clwOffer) && kind != 1)
        return false;
    if ((w & clwDemand) && kind != 2)
        return false;
    if ((w & clwViewerScope) && !c.InViewerScope)
        return false;
    if ((w & clwOwnAgency) && c.ForeignAgency)
        return false;
    if ((w & clwNotForeignPdf) && c.ForeignAgency && c.ForPdf)
        return false;
    if ((w & clwFullAddress) && c.SimplifiedAddress)
        return false;
    if ((w & clwBedroomCity) && !c.BedroomCounting)
        return false;
    // After the flags, Kinds limits the row to the data classes whose bit is set; a class outside
    // 0..31 has no bit, so for it only rows with Kinds 0 pass.
    return line.Kinds == 0 || (c.DataClass >= 0 && c.DataClass < 32 && (line.Kinds & CardKind(c.DataClass)));
}

int BuildCardLines(TCardData& data, const TCardLineContext& c, std::span<const TCardLine> lines) {
    int last = -1;
    for (const TCardLine& line : lines) {
        if (!CardLineWanted(line, c))
            continue;
        // The bedroom caption is used only in a bedroom-counting city and only when it is not
        // empty; the context's Caption hook then rewrites whichever caption was chosen.
        QString caption = lineText(c.BedroomCounting && *line.BedroomCaption ? line.BedroomCaption : line.Caption);
        if (c.Caption)
            caption = c.Caption(caption);
        const QString name = lineText(line.Name);
        int index = -1;
        switch (line.Adder) {
        case TCardLineAdder::Group:
            index = data.AddGroup(caption);
            break;
        case TCardLineAdder::Field:
            index = data.AddField(name, caption, {}, lineText(line.Suffix), lineText(line.Prefix), line.IsLink);
            break;
        case TCardLineAdder::Boolean:
            index = data.AddBoolean(name, caption, QString(), c.Caption ? c.Caption(lineText(line.TrueText))
                                                                       : lineText(line.TrueText),
                                    line.IsLink);
            break;
        case TCardLineAdder::Reference:
            index = data.AddReference(name, caption, lineText(line.Suffix), lineText(line.Prefix), line.ReferenceAttribute,
                                      line.ReferenceKind, line.IsLink);
            break;
        case TCardLineAdder::Object: {
            std::unique_ptr<TCardItemObject> object = c.MakeObject ? c.MakeObject(lineText(line.ObjectKey)) : nullptr;
            if (!object)
                continue;
            index = data.AddObject(name, lineText(line.ObjectName), std::move(object), caption);
            break;
        }
        case TCardLineAdder::Block:
            if (c.RunBlock)
                c.RunBlock(name);
            continue;
        }
        // A style is set only when the row asks for one, so plain rows keep the card data's
        // defaults.
        if (index >= 0 && (line.Inline != 0 || line.FontSize != 0 || line.FontStyle != 0))
            data.SetItemStyle(index, line.Inline, line.FontSize, line.FontStyle);
        if (index >= 0)
            last = index;
    }
    return last;
}
