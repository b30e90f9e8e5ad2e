#pragma once

// The small text rules of the export by template.

#include <QString>

// The WHERE text of an OFFER_TYPE condition: its value read as an integer (0 when it is
// no number), 1-6 an offer flag, "not " in front when excluded; empty for any other value.
QString OfferTypeConditionText(const QString& value, bool exclude);

// A column's value for block number k from its "|"-list of "n=text" pairs; empty when no
// pair names k. found tells whether one did.
QString BlockValueText(int k, const QString& list, bool* found = nullptr);

// The replace list ("|"-list of "name=value" pairs, names matched without regard to case)
// applied to a text: a pair named by the whole text gives its value; else a pair named "*"
// gives its value (also for an empty text); else every pair in order replaces each
// occurrence of its name.
QString ApplyReplaceList(const QString& text, const QString& list);

// A "|"-list of purpose ids without those whose parent entry (in the general book of
// purposes) is listed too; ids without an entry stay.
QString TopPurposeIds(const QString& ids);
