/*
 * Turns each data row into a client item holding a name and up to eight phones spread over work,
 * mobile and home slots. ParseRow lets the base class add the current item, then reads the
 * registration date, the name and the phones. The phones are split at commas, kept as digits and
 * dashes, compared in a normalized form so that duplicates drop out, and placed in the first free
 * slot of the preferred group. Save asks the repository whether the client exists and may be
 * changed, merges the stored phones with the row's, and then inserts or updates. m_slots,
 * m_normalized and m_phonesChanged are shared by these steps, and ClearPhones resets them.
 */
#include "exchange/import/ImportContact.h"

#include "core/base/TextUtils.h"
#include "platform/Exceptions.h"

namespace {

const char* const kNameKey = "NAME_AS";
const char* const kPhonesDisplay = "#PHONES";

// Keys starting with "#" get no database name in AddFields, so they exist only as item fields;
// "#PHONES" holds the joined phone text that Save reads back.
constexpr TImportFieldDef kContactFields[] = {
    {"ID", nullptr, ekInteger, false},
    {"#ITEM_STATE", nullptr, ekInteger, false},
    {"#ERROR_TEXT", nullptr, ekString, false},
    {"REG_DT", u"Дата создания", ekDateTime, true},
    {"NAME_AS", u"Имя клиента", ekString, true, 0, ekAlignByKind, 200},
    {"PHONE_WORK_1", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_WORK_2", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_WORK_3", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_MOBILE_1", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_MOBILE_2", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_MOBILE_3", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_HOME_1", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"PHONE_HOME_2", nullptr, ekString, false, 0, ekAlignByKind, 50},
    {"#PHONES", u"Телефоны клиента", ekString, true},
};

struct SlotRange {
    int first, count;
};
// Slot ranges indexed by Group: Work 0..2, Mobile 3..5, Home 6..7, matching the order of
// kImportPhoneKeys.
constexpr SlotRange kGroups[3] = {{0, 3}, {3, 3}, {6, 2}};

// The run parameters are taken by value and only the data class is overwritten, so a contact
// import always runs as DC_CONTACT whatever the column kind says.
TImportRunParams contactRun(TImportRunParams run) {
    run.dataClass = DC_CONTACT;
    return run;
}

} // namespace

TImportContact::TImportContact(const TImportColumnsEstate& columns, const TImportRunParams& run)
    : TImportObject(columns, contactRun(run)) {}

void TImportContact::SetRepository(std::unique_ptr<TImportRepositoryContactInt> repository) {
    m_repository = std::move(repository);
}

void TImportContact::CreateFields() {
    MutableFields().AddFields(kContactFields);
}

void TImportContact::ParseRow(const TCSVRow& row) {
    TImportObject::ParseRow(row);
    ReadRegDate();
    ReadName();
    ReadPhones();
}

void TImportContact::ReadName() {
    QString text = GetCell(TImportRole::ClientName);
    if (text.isEmpty()) {
        // Fallback to the combined "Client" cell. Digits and dashes are stripped there, so "т.
        // 123-45, Ivan" becomes "т. , Ivan"; the loop below skips "т." (pos 2), a blank (3), ","
        // (4) and a blank (5), leaving "Ivan".
        QString t = GetCell(TImportRole::Client);
        t.removeIf([](QChar c) { return c == u'-' || (c >= u'0' && c <= u'9'); });
        // What is left in front of the name once the phones are gone: "т.", "," and ";".
        qsizetype pos = 0;
        auto skipBlanks = [&] {
            // Any code point up to 32, the space and control characters alike, counts as a blank.
            while (pos < t.size() && t.at(pos).unicode() <= 32)
                ++pos;
        };
        for (;;) {
            const QStringView rest = QStringView(t).mid(pos);
            if (rest.startsWith(u"т.", Qt::CaseInsensitive))
                pos += 2;
            else if (rest.startsWith(u',') || rest.startsWith(u';'))
                pos += 1;
            else
                break;
            skipBlanks();
        }
        text = t.mid(pos);
        text.remove(QStringLiteral(" т."), Qt::CaseInsensitive);
        text = TrimBlanks(text);
    }
    SetText(kNameKey, text);
}

void TImportContact::ReadPhones() {
    QString text = GetCell(TImportRole::ClientPhones);
    if (text.isEmpty())
        text = GetCell(TImportRole::Client);
    // Semicolons become commas so that either separator splits the phones.
    text.replace(u';', u',');
    ClearPhones();
    PlacePhones(text);
    SetText(kPhonesDisplay, PhonesText());
}

void TImportContact::ClearPhones() {
    for (QString& s : m_slots)
        s.clear();
    m_normalized.clear();
    m_phonesChanged = false;
}

bool TImportContact::PlaceInGroup(Group group, const QString& phone) {
    const SlotRange g = kGroups[group];
    for (int i = g.first; i < g.first + g.count; ++i)
        if (m_slots[size_t(i)].isEmpty()) {
            m_slots[size_t(i)] = phone;
            return true;
        }
    return false;
}

void TImportContact::PlacePhones(const QString& text) {
    std::array<QString, 20> parts;
    const int count = SplitToArray(text, QStringLiteral(","), parts);
    for (int i = 0; i < count; ++i) {
        // Only digits and dashes are kept, and the result is cut to 50 characters.
        const QString phone = KeepDigits(parts[size_t(i)]).left(50);
        // For example, "8-900-123-45-67" loses its dashes and leading 8 to give "9001234567". An
        // 11-digit number starting with 7 loses the 7 as well, so both prefixes compare equal.
        const QString normalized = NormalizeImportPhone(phone);
        // Dashes without a digit are no phone.
        if (normalized.isEmpty() || m_normalized.contains(normalized))
            continue;
        m_phonesChanged = true;
        // A long number is most likely a mobile one, a short one a landline.
        const Group order[2][3] = {{Mobile, Work, Home}, {Work, Home, Mobile}};
        // The length includes dashes. "123-45-67" (9 characters) tries work first, while
        // "9001234567" (10) tries mobile first.
        const Group* groups = order[phone.size() > 9 ? 0 : 1];
        for (int k = 0; k < 3; ++k)
            if (PlaceInGroup(groups[k], phone)) {
                // Only a phone that found a slot is remembered, so a phone dropped for lack of
                // room does not block a later duplicate check.
                m_normalized.append(normalized);
                break;
            }
    }
    // All eight fields are rewritten, so a slot emptied by ClearPhones also clears its field.
    WritePhoneFields();
}

void TImportContact::WritePhoneFields() {
    for (size_t i = 0; i < m_slots.size(); ++i)
        SetText(kImportPhoneKeys[i], m_slots[i]);
}

QString TImportContact::PhonesText() const {
    QString text;
    for (const QString& s : m_slots)
        AppendDelimited(text, s, QStringLiteral(", "));
    return text;
}

bool TImportContact::IsEmptyClient() const {
    // The check uses the item's fields, not m_slots, so it reflects what WritePhoneFields or
    // LoadPhones last wrote.
    if (!Value(kNameKey)->GetAsString().isEmpty())
        return false;
    for (const char* key : kImportPhoneKeys)
        if (!Value(key)->GetAsString().isEmpty())
            return false;
    return true;
}

bool TImportContact::Save(TekItemInt& item) {
    if (!m_repository)
        throw EInvalidOperation(QStringLiteral("The import has no database side"));
    SetCurrentItem(&item);
    // The id is read only after Find, so a client found by its phones is treated as existing.
    const bool changeable = m_repository->Find(item);
    const qint64 id = Value(ImportKey::Id)->GetAsInt64();
    ClearPhones();
    if (id != 0 && changeable) {
        // The stored phones keep their slots; the row's phones fill the free ones.
        const QString rowPhones = Value(kPhonesDisplay)->GetAsString();
        m_repository->LoadPhones(item);
        for (size_t i = 0; i < m_slots.size(); ++i) {
            m_slots[i] = TrimBlanks(Value(kImportPhoneKeys[i])->GetAsString());
            if (!m_slots[i].isEmpty())
                m_normalized.append(NormalizeImportPhone(KeepDigits(m_slots[i])));
        }
        PlacePhones(rowPhones);
    }
    // AddError raises the item's state to kImportError, which the check below turns into a false
    // return.
    if (!changeable)
        AddError(kImportError,
                 QStringLiteral("Клиент не может быть отредактирован так как принадлежит другому агенту"));
    if (GetState(item) == kImportError || IsEmptyClient())
        return false;
    // An existing client is written only when a phone new to it was met. Otherwise it is left as
    // is but still counts as saved.
    if (id == 0)
        m_repository->Insert(item);
    else if (m_phonesChanged)
        m_repository->Update(item);
    return true;
}
