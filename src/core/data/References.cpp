/*
 * Keeps the program's reference books in memory: a TReferenceList owns TReference books keyed by
 * city and kind, and each book holds TReferenceItem entries whose fields are read by field number
 * as text, integer or float. LoadAll clears the list and runs the loaders in a fixed order,
 * stopping at the first one that sets m_error; each loader reads the database through runLoader
 * and adds rows to books made by AddReference or obtain. Lookups find a city's book through
 * GetReference, which falls back from the city to its region and then to the general book of city
 * 0. The fill operations copy a book's entries into a TFillTarget and an optional TIdList, adding
 * a dash line and pseudo entries that depend on the book's level and the mode. One list is
 * published through setInstance and reached through References() or instance().
 */
#include "core/data/References.h"

#include "core/data/ProgramSettings.h"

#include "core/base/ErrorLog.h"
#include "core/base/IdList.h"
#include "core/base/ReferenceIds.h"
#include "core/base/TextUtils.h"
#include "core/data/Data.h"
#include "platform/Exceptions.h"

#include "firebird/Error.h"
#include "firebird/Query.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cstdlib>

namespace {

// The list published by setInstance. The destructor resets it only when the dying list is the
// published one, so destroying a list that was already replaced leaves the new one in place.
TReferenceList* g_instance = nullptr;

// Indent put before child entries in string-list fills (AddItems), so that they stand apart from
// their parents.
const QString kIndent = QStringLiteral("   ");

// Boolean columns are stored in EXTRA as text: any nonzero integer gives "True" and zero gives
// "False".
QString boolText(const fb::FieldValue& v) {
    return v.asInt64() != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

// Field numbers from rfNAME through rfEXTRA_5 are the text fields. GetInt and GetFloat parse only
// these, and any other field that is not an integer member gives 0.
bool isTextField(int field) {
    return field >= rfNAME && field <= rfEXTRA_5;
}

} // namespace

// --- TReferenceItem ------------------------------------------------------------------

QString TReferenceItem::GetText(int field) const {
    // Integer members come back in decimal. EXTRA_1..EXTRA_5 map to EXTRA[0]..EXTRA[4], and an
    // unknown field number gives an empty string.
    switch (field) {
    case rfID:
        return QString::number(ID);
    case rfNPP:
        return QString::number(NPP);
    case rfPARENT_ID:
        return QString::number(PARENT_ID);
    case rfNAME:
        return NAME;
    case rfABBR:
        return ABBR;
    case rfVAL:
        return VAL;
    default:
        if (field >= rfEXTRA_1 && field <= rfEXTRA_5)
            return EXTRA[size_t(field - rfEXTRA_1)];
        return QString();
    }
}

qint64 TReferenceItem::GetInt(int field) const {
    switch (field) {
    case rfID:
        return ID;
    case rfNPP:
        return NPP;
    case rfPARENT_ID:
        return PARENT_ID;
    default:
        if (!isTextField(field))
            return 0;
        bool ok = false;
        // The text is trimmed and parsed as a 64-bit integer: " 42 " gives 42, while "4.5" or an
        // empty text fails to parse and gives 0.
        const qint64 v = GetText(field).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
}

double TReferenceItem::GetFloat(int field) const {
    // This range check assumes rfID, rfNPP and rfPARENT_ID are numbered in sequence. Those members
    // go through GetInt, and text fields go through TextToFloatAny.
    if (field >= rfID && field <= rfPARENT_ID)
        return double(GetInt(field));
    if (!isTextField(field))
        return 0;
    return TextToFloatAny(GetText(field));
}

// --- TReference ------------------------------------------------------------------------

TReferenceItem* TReference::GetItem(int index) const {
    // Unlike FindById, an index out of range throws EListError instead of returning null;
    // GetValueByIndex passes that exception on to its caller.
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[size_t(index)].get();
}

TReferenceItem* TReference::FindById(qint64 id) const {
    // This is a linear search. When several entries share an id, the first one in list order is
    // returned; a missing id gives null.
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : m_items[size_t(i)].get();
}

int TReference::IndexOfId(qint64 id) const {
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->ID == id)
            return int(i);
    return -1;
}

TReferenceItem* TReference::Add() {
    // Entries are held by unique_ptr, so the pointer returned here stays valid while the vector
    // grows, until the book is cleared or destroyed.
    m_items.push_back(std::make_unique<TReferenceItem>());
    return m_items.back().get();
}

void TReference::SortByName() {
    // NAME is compared with Russian collation and case sensitivity. stable_sort keeps the load
    // order of entries whose names compare equal.
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseSensitive);
    std::stable_sort(m_items.begin(), m_items.end(),
                     [&](const auto& a, const auto& b) { return collator.compare(a->NAME, b->NAME) < 0; });
}

// --- TReferenceList: books ----------------------------------------------------------------

TReferenceList::TReferenceList(fb::Transaction& tr) : m_tr(tr) {}

TReferenceList::~TReferenceList() {
    if (g_instance == this)
        g_instance = nullptr;
}

TReferenceList* TReferenceList::instance() {
    return g_instance;
}

void TReferenceList::setInstance(TReferenceList* list) {
    g_instance = list;
}

TReferenceList& References() {
    // Throws EInvalidOperation when no list is published, so callers never receive a null
    // reference; instance() is the variant that does not throw.
    if (!g_instance)
        throw EInvalidOperation(QStringLiteral("The reference books are not loaded"));
    return *g_instance;
}

void TReferenceList::Clear() {
    // The index is cleared together with the books it points to, so any book or entry pointer
    // handed out earlier stops being valid.
    m_bookIndex.clear();
    m_books.clear();
}

TReference* TReferenceList::FindReference(int city, int kind) const {
    // m_bookIndex maps a (city, kind) key to the first book registered under it. A key with no
    // book gives null.
    return m_bookIndex.value(bookKey(city, kind));
}

// A city's book is found in this order: the city's own book, then the book of the city's region
// (the city's PARENT_ID in the general Cities book), then the general book. The first two steps
// run only when the general book is marked PerCity. Example: city 5 has PARENT_ID 77 in Cities and
// no Streets book of its own, so the lookup gives the (77, Streets) book if it exists, and (0,
// Streets) otherwise.
TReference* TReferenceList::GetReference(int city, int kind) const {
    TReference* general = FindReference(0, kind);
    if (city == 0)
        return general;
    if (general && general->PerCity) {
        if (TReference* own = FindReference(city, kind))
            return own;
        if (const TReference* cities = FindReference(0, RefKind::Cities))
            if (const TReferenceItem* c = cities->FindById(city))
                if (TReference* region = FindReference(int(c->PARENT_ID), kind))
                    return region;
    }
    return general;
}

bool TReferenceList::HasCityReferences(int city) const {
    // A city has its own books when a book of the CityMarker kind is registered for it.
    return FindReference(city, RefKind::CityMarker) != nullptr;
}

TReference* TReferenceList::AddReference(int city, int kind, quint8 level) {
    // Several books may share one key. Only the first is indexed, so a later duplicate is reached
    // only after DeleteReference removes the earlier one.
    m_books.push_back(std::make_unique<TReference>(city, kind, level));
    TReference* book = m_books.back().get();
    if (!m_bookIndex.contains(bookKey(city, kind)))
        m_bookIndex.insert(bookKey(city, kind), book);
    // Registering a city book marks the general book PerCity so that GetReference looks at city
    // books. For kinds above 1000, a missing general book is created empty; that recursive call
    // uses city 0 and so does not recurse again.
    if (city != 0) {
        TReference* general = FindReference(0, kind);
        if (!general && kind > 1000)
            general = AddReference(0, kind, 0);
        if (general)
            general->PerCity = true;
    }
    return book;
}

void TReferenceList::DeleteReference(int city, int kind) {
    // Removes the first book with the key, then points the index at the next book with the same
    // key, if there is one. The index therefore never keeps a pointer to the erased book, and a
    // missing key changes nothing.
    const auto same = [&](const auto& b) { return b->City == city && b->Kind == kind; };
    const auto it = std::find_if(m_books.begin(), m_books.end(), same);
    if (it == m_books.end())
        return;
    m_books.erase(it);
    const auto next = std::find_if(m_books.begin(), m_books.end(), same);
    if (next != m_books.end())
        m_bookIndex.insert(bookKey(city, kind), next->get());
    else
        m_bookIndex.remove(bookKey(city, kind));
}

// Loaders create a book once per key even when their rows come back in an unexpected order.
TReference* TReferenceList::obtain(int city, int kind, quint8 level) {
    // An existing book is reused, so repeated calls with one key add rows to one book. The level
    // argument affects only a newly created book.
    if (TReference* book = FindReference(city, kind))
        return book;
    return AddReference(city, kind, level);
}

// --- lookups ---------------------------------------------------------------------------

TReference* TReferenceList::bookFor(int city, int kind, qint64 id) const {
    // An id of 0 or below is looked up in the city's Location book instead of the requested kind;
    // this is the book AddItems draws its pseudo entries from.
    return GetReference(city, id > 0 ? kind : RefKind::Location);
}

QString TReferenceList::GetValueText(int city, int kind, qint64 id, int field,
                                     const QStringList* cache) const {
    if (cache) {
        // The cache holds "id=text" lines and is consulted before any book. Because the prefix
        // includes '=', id 12 matches "12=Main" (giving "Main") but not "120=Park"; the first
        // matching line wins.
        const QString name = QString::number(id) + QLatin1Char('=');
        for (const QString& line : *cache)
            if (line.startsWith(name))
                return line.mid(name.size());
    }
    if (const TReference* book = bookFor(city, kind, id))
        if (const TReferenceItem* e = book->FindById(id))
            return e->GetText(field);
    return QString();
}

qint64 TReferenceList::GetValueInt(int city, int kind, qint64 id, int field) const {
    if (const TReference* book = bookFor(city, kind, id))
        if (const TReferenceItem* e = book->FindById(id))
            return e->GetInt(field);
    return 0;
}

double TReferenceList::GetValueFloat(int city, int kind, qint64 id, int field) const {
    if (const TReference* book = bookFor(city, kind, id))
        if (const TReferenceItem* e = book->FindById(id))
            return e->GetFloat(field);
    return 0;
}

qint64 TReferenceList::GetValueByIndex(int city, int kind, int index, int field) const {
    // A missing book gives 0. A bad index in an existing book throws from GetItem.
    const TReference* book = GetReference(city, kind);
    return book ? book->GetItem(index)->GetInt(field) : 0;
}

qint64 TReferenceList::GetValueByKeys(int city, int kind, const TKeyFields& keys, const TKeyValues& values,
                                      int field) const {
    const TReference* book = GetReference(city, kind);
    // Returns the integer field of the first entry whose key fields all equal the given values,
    // ignoring case. values.value(k) gives an empty string when fewer values than keys are passed.
    // No book, or no keys, gives 0.
    if (!book || keys.isEmpty())
        return 0;
    for (int i = 0; i < book->Count(); ++i) {
        const TReferenceItem* e = book->GetItem(i);
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k)
            match = e->GetText(keys[k]).compare(values.value(k), Qt::CaseInsensitive) == 0;
        if (match)
            return e->GetInt(field);
    }
    return 0;
}

QString TReferenceList::GetValuesText(int city, int kind, const QString& ids, int field,
                                      const QStringList* cache) const {
    QString result;
    const TReference* book = GetReference(city, kind);
    // ids is a "|" list, and each part's text is appended with ", ". A part that is not a number
    // parses to 0 and goes through the id-0 path of GetValueText.
    const QStringList parts = ids.split(QLatin1Char('|'));
    const bool children = book && book->HasChildren;
    QList<qint64> parents;
    // Here parents are the listed entries whose PARENT_ID is the kind itself, which makes them
    // top-level entries of the book.
    if (children)
        for (const QString& p : parts)
            if (const TReferenceItem* e = book->FindById(p.toLongLong()))
                if (e->PARENT_ID == kind)
                    parents << e->ID;
    // A listed child whose parent is also listed is skipped, so a parent chosen together with its
    // children prints once. Example: "3|31|32", with 31 and 32 children of 3, gives only the text
    // of 3.
    for (const QString& p : parts) {
        const qint64 id = p.toLongLong();
        if (children)
            if (const TReferenceItem* e = book->FindById(id); e && parents.contains(e->PARENT_ID))
                continue;
        AppendDelimited(result, GetValueText(city, kind, id, field, cache), QStringLiteral(", "));
    }
    return result;
}

// --- fill operations --------------------------------------------------------------------

void TReferenceList::Fill(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode, int textField,
                          int idField, bool dash) const {
    // A plain fill, with no field filter, no text match and no test.
    FillWhere(target, ids, city, kind, mode, textField, idField, 0, QString(), dash, false);
}

void TReferenceList::FillWhere(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode,
                               int textField, int idField, int filterField, const QString& values, bool dash,
                               bool contains, const TFillTest& test) const {
    // The id list is cleared only for string-list targets, matching AddItems, which appends ids
    // only for them.
    target.Clear();
    if (ids && target.IsStringList())
        ids->Clear();
    AddItems(target, ids, city, kind, mode, textField, idField, filterField, values, dash, contains, test);
}

void TReferenceList::AddItems(TFillTarget& target, TIdList* ids, int city, int kind, quint8 mode,
                              int textField, int idField, int filterField, const QString& values, bool dash,
                              bool contains, const TFillTest& test) const {
    const bool strings = target.IsStringList();
    auto add = [&](const TReferenceItem& e, int ownKind) {
        // An entry is a child when its PARENT_ID differs from the kind it is listed under. In
        // string lists children are indented, except under a PARENT_ID filter.
        const bool child = e.PARENT_ID != ownKind;
        QString text = e.GetText(textField);
        if (strings && child && filterField != rfPARENT_ID)
            text.prepend(kIndent);
        const qint64 id = e.GetInt(idField);
        target.AddItem(text, id, child);
        if (strings && ids)
            ids->Add(id);
    };
    // The dash line (id 0) goes to string lists only, so that ids stay aligned with the lines.
    if (dash && strings) {
        target.AddItem(QStringLiteral("-"), 0, false);
        if (ids)
            ids->Add(0);
    }
    const TReference* book = GetReference(city, kind);
    if (!book)
        return;
    // Only books with a nonzero Level get pseudo entries, taken from the city's Location book.
    // Depending on mode and level, one pseudo entry may go before the entries, and NotSpecified
    // goes after them.
    const TReference* pseudo = book->Level != 0 ? GetReference(city, RefKind::Location) : nullptr;
    auto addPseudo = [&](qint64 id) {
        // A pseudo id that is absent from the Location book is skipped without notice.
        if (const TReferenceItem* e = pseudo->FindById(id))
            add(*e, RefKind::Location);
    };
    // Mode 1 puts NotPresent first at level 2 and DoesNotMatter first at level 4. Mode 2 puts
    // DoesNotMatter first at levels 2 and 3. Any other combination adds no leading pseudo entry.
    if (pseudo) {
        if (mode == 1 && book->Level == 2)
            addPseudo(refid::NotPresent);
        else if (mode == 1 && book->Level == 4)
            addPseudo(refid::DoesNotMatter);
        else if (mode == 2 && (book->Level == 2 || book->Level == 3))
            addPseudo(refid::DoesNotMatter);
    }
    // values is a "|" list, and an entry passes when its filter field equals any part exactly.
    // With contains set, it also passes when the field holds a non-empty part, ignoring case:
    // values "park|lake" keeps "Lakeside". An empty values string yields one empty part, which
    // passes only entries whose field is empty.
    const QStringList parts = filterField != 0 ? values.split(QLatin1Char('|')) : QStringList();
    for (int i = 0; i < book->Count(); ++i) {
        const TReferenceItem& e = *book->GetItem(i);
        if (filterField != 0) {
            const QString v = e.GetText(filterField);
            const bool pass = std::any_of(parts.begin(), parts.end(), [&](const QString& p) {
                return v == p || (contains && !p.isEmpty() && v.contains(p, Qt::CaseInsensitive));
            });
            if (!pass)
                continue;
        }
        // The test runs after the field filter and receives the whole values string, not the split
        // parts.
        if (test && !test(e, values))
            continue;
        add(e, kind);
    }
    // Modes 1 and 2 close the list with NotSpecified for levels 1 to 4.
    if (pseudo && (mode == 1 || mode == 2) && book->Level >= 1 && book->Level <= 4)
        addPseudo(refid::NotSpecified);
}

// --- loaders ----------------------------------------------------------------------------

template <typename F> void TReferenceList::runLoader(const QString& sql, F&& body) {
    // m_error is reset for each loader and set when the query or the body throws one of the two
    // handled exception types. The error is logged and not rethrown, so callers must check
    // m_error.
    m_error = false;
    try {
        fb::Query q(m_tr, sql);
        body(q);
    } catch (const Exception& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    } catch (const fb::Error& e) {
        m_error = true;
        WriteErrorLog(QString(), &e, true);
    }
}

void TReferenceList::LoadAll() {
    // loadReference runs first, so the books it registers from header rows, with their levels, are
    // reused by the later loaders' obtain calls. Loading stops at the first loader that sets
    // m_error, which leaves the list partly filled.
    Clear();
    using Loader = void (TReferenceList::*)();
    static const Loader loaders[] = {
        &TReferenceList::loadReference,      &TReferenceList::loadRegions,
        &TReferenceList::loadAddress1,       &TReferenceList::loadAddress2,
        &TReferenceList::loadGisEqual,       &TReferenceList::loadCurrencies,
        &TReferenceList::ReloadPublicLevels,   &TReferenceList::loadAgencies,
        &TReferenceList::loadFilials,        &TReferenceList::loadUsers,
        &TReferenceList::ReloadExcelTemplates,
    };
    for (Loader l : loaders) {
        (this->*l)();
        if (m_error)
            return;
    }
}

void TReferenceList::ReloadAgencies() {
    // Agencies, filials and users are reloaded in that order; each later step is skipped once an
    // earlier one fails.
    loadAgencies();
    if (!m_error)
        loadFilials();
    if (!m_error)
        loadUsers();
}

void TReferenceList::loadReference() {
    struct Row {
        int city, parent, id, npp;
        QString name, abbr, val;
    };
    // Header rows (PARENT_ID 0) come first; each gives a book kind in ID and the book's level in
    // VAL. Entry rows follow, ordered by city, parent, NPP and name. An entry whose parent is a
    // kind is top-level, and one whose parent is another entry's id is that entry's child.
    runLoader(
        QStringLiteral("SELECT 1, CITY_ID, PARENT_ID, ID, NPP, NAME,  ABBR, VAL FROM REFERENCE WHERE "
                       "PARENT_ID = 0 UNION SELECT 2, CITY_ID, PARENT_ID, ID, NPP, NAME,  ABBR, VAL FROM "
                       "REFERENCE WHERE PARENT_ID <> 0 ORDER BY 1, 2, 3, 5, 6"),
        [this](fb::Query& q) {
            std::vector<Row> rows;
            q.open();
            while (q.next())
                rows.push_back(
                    {q.field(QStringLiteral("CITY_ID")).asInt(), q.field(QStringLiteral("PARENT_ID")).asInt(),
                     q.field(QStringLiteral("ID")).asInt(), q.field(QStringLiteral("NPP")).asInt(),
                     q.field(QStringLiteral("NAME")).asString(), q.field(QStringLiteral("ABBR")).asString(),
                     q.field(QStringLiteral("VAL")).asString()});
            q.close();
            // Entry rows come ordered by city and parent, so the children of one
            // parent stand together: remember where each (city, parent) run starts.
            QHash<QPair<int, int>, size_t> runs;
            // Scanning backwards leaves each stored index at the first row of its run, because
            // later inserts overwrite earlier ones.
            for (size_t i = rows.size(); i-- > 0;)
                if (rows[i].parent != 0)
                    runs.insert({rows[i].city, rows[i].parent}, i);

            auto fillItem = [](TReferenceItem* e, const Row& r) {
                e->ID = r.id;
                e->NPP = qint16(r.npp);
                e->PARENT_ID = r.parent;
                e->NAME = r.name;
                e->ABBR = r.abbr;
                e->VAL = r.val;
            };
            TReference* book = nullptr;
            int lastCity = 0, lastKind = 0;
            bool first = true;
            for (const Row& r : rows) {
                if (r.parent == 0) {
                    // Books are created for general headers, and for city headers only when ABBR
                    // is "R". A VAL that is not a number gives level 0.
                    if (r.city == 0 || r.abbr == u"R") {
                        bool ok = false;
                        const int level = r.val.trimmed().toInt(&ok);
                        AddReference(r.city, r.id, quint8(ok ? level : 0));
                    }
                    continue;
                }
                // Rows whose parent exceeds 1000 in magnitude are not placed in this pass; they
                // are added only as children, through the run lookup below.
                if (std::abs(r.parent) > 1000)
                    continue;
                // The book is looked up again only when the (city, parent) pair changes. Rows of a
                // kind with no registered book are dropped.
                if (first || r.city != lastCity || r.parent != lastKind) {
                    book = FindReference(r.city, r.parent);
                    lastCity = r.city;
                    lastKind = r.parent;
                    first = false;
                }
                if (!book)
                    continue;
                TReferenceItem* e = book->Add();
                fillItem(e, r);
                // Partner site entries start with data classes 1 to 10 listed as "|n|" tokens;
                // LoadPartnerSites later replaces this text with the SETTINGS value.
                if (r.parent == RefKind::PartnerSites)
                    e->EXTRA[0] = QStringLiteral("|1|2|3|4|5|6|7|8|9|10|");
                // The entry's children are the run whose parent equals its id in the same city.
                // They are added right after it, and the book is marked HasChildren. Example:
                // entry 1500, followed by rows with parent 1500, gives the parent line and then
                // its children.
                const auto run = runs.constFind({r.city, r.id});
                if (run == runs.constEnd())
                    continue;
                for (size_t i = *run; i < rows.size() && rows[i].city == r.city && rows[i].parent == r.id;
                     ++i) {
                    book->HasChildren = true;
                    fillItem(book->Add(), rows[i]);
                }
            }
        });
}

void TReferenceList::loadRegions() {
    // Regions (TYPE_ID 2) go into one general book, each named NAME plus SOCR.
    runLoader(QStringLiteral("SELECT * FROM ADDRESS1 WHERE TYPE_ID = 2 ORDER BY NAME"), [this](fb::Query& q) {
        TReference* book = obtain(0, RefKind::Regions, 0);
        q.open();
        while (q.next()) {
            TReferenceItem* e = book->Add();
            e->ID = q.field(QStringLiteral("ID")).asInt();
            e->NAME = q.field(QStringLiteral("NAME")).asString() + QLatin1Char(' ') +
                      q.field(QStringLiteral("SOCR")).asString();
            e->PARENT_ID = RefKind::Regions;
        }
    });
}

void TReferenceList::loadAddress1() {
    runLoader(
        QStringLiteral("SELECT * FROM ADDRESS1 WHERE TYPE_ID > 2 ORDER BY PARENT_ID, TYPE_ID DESC, NAME"),
        [this](fb::Query& q) {
            TReference* all = obtain(0, RefKind::Cities, 0);
            TReference* book = nullptr;
            int lastParent = 0, lastKind = 0;
            q.open();
            while (q.next()) {
                const int type = q.field(QStringLiteral("TYPE_ID")).asInt();
                const int parent = q.field(QStringLiteral("PARENT_ID")).asInt();
                // Type 3 goes to Subregions, types 4 and 5 to Cities, and every higher type to
                // Localities. The book is keyed by the row's PARENT_ID in place of a city.
                const int kind = type == 3                  ? RefKind::Subregions
                                 : (type == 4 || type == 5) ? RefKind::Cities
                                                            : RefKind::Localities;
                // obtain is called only when the (parent, kind) pair changes. With TYPE_ID DESC
                // ordering, each kind's rows of one parent arrive as one run.
                if (!book || parent != lastParent || kind != lastKind) {
                    book = obtain(parent, kind, 0);
                    lastParent = parent;
                    lastKind = kind;
                }
                const QString name = q.field(QStringLiteral("NAME")).asString();
                const QString socr = q.field(QStringLiteral("SOCR")).asString();
                TReferenceItem entry;
                entry.ID = q.field(QStringLiteral("ID")).asInt();
                // Types 3 and 10 append SOCR to the name, and type 10 keeps the bare name in
                // EXTRA[3]. EXTRA[0..2] hold the type, SUB_PARENT_ID and MASTER_CITY_ID as text.
                entry.NAME = (type == 3 || type == 10) ? name + QLatin1Char(' ') + socr : name;
                entry.ABBR = socr;
                entry.VAL = q.field(QStringLiteral("SUB_TYPE_ID")).asString();
                entry.EXTRA[0] = QString::number(type);
                entry.EXTRA[1] = q.field(QStringLiteral("SUB_PARENT_ID")).asString();
                entry.EXTRA[2] = q.field(QStringLiteral("MASTER_CITY_ID")).asString();
                entry.EXTRA[3] = type == 10 ? name : QString();
                // In the per-parent book PARENT_ID is the kind, so fills treat the row as
                // top-level. The copy in the general book carries the real parent instead.
                entry.PARENT_ID = kind;
                *book->Add() = entry;
                // The general city book answers "region of a city" for every address type.
                entry.PARENT_ID = parent;
                *all->Add() = entry;
            }
        });
    // City books keyed by parent are sorted by name afterwards, because types 5 and 4 arrive as
    // two separate name-ordered runs. The general city book at city 0 keeps its load order.
    if (m_error)
        return;
    for (const auto& b : m_books)
        if (b->Kind == RefKind::Cities && b->City != 0)
            b->SortByName();
}

void TReferenceList::loadAddress2() {
    struct Row {
        int id, city, type, parent, npp;
        QString name, abbr;
    };
    // Rows are ordered by city, type, parent, NPP and name. The computed first column breaks ties
    // only after the name.
    runLoader(
        QStringLiteral(
            "SELECT (case abbr when 'ш.' then 1 when 'пр-кт' then 2 when 'тракт' then 3 when 'ул.' then "
            "4 when 'б-р' then 5 else 10 end), a2.* FROM ADDRESS2 a2 ORDER BY CITY_ID, TYPE_ID, "
            "PARENT_ID, NPP, NAME, 1, ABBR"),
        [this](fb::Query& q) {
            std::vector<Row> rows;
            q.open();
            while (q.next())
                rows.push_back(
                    {q.field(QStringLiteral("ID")).asInt(), q.field(QStringLiteral("CITY_ID")).asInt(),
                     q.field(QStringLiteral("TYPE_ID")).asInt(), q.field(QStringLiteral("PARENT_ID")).asInt(),
                     q.field(QStringLiteral("NPP")).asInt(), q.field(QStringLiteral("NAME")).asString(),
                     q.field(QStringLiteral("ABBR")).asString()});
            q.close();
            // Micro-areas (type 7) are ordered by city and parent district: index their runs.
            QHash<QPair<int, int>, size_t> areas;
            // Scanning backwards leaves each stored index at the first micro-area row of its
            // (city, district) run.
            for (size_t i = rows.size(); i-- > 0;)
                if (rows[i].type == 7)
                    areas.insert({rows[i].city, rows[i].parent}, i);

            // Type 7 is missing from this map, so micro-areas are added only as children of their
            // district (type 6). Any other unmapped type is skipped.
            static const QHash<int, int> kinds{{6, RefKind::Districts},
                                               {8, RefKind::Metro},
                                               {9, RefKind::Streets},
                                               {11, RefKind::MicroDistricts},
                                               {12, RefKind::LiveComplexes},
                                               {13, RefKind::TradeOfficeCenters},
                                               {14, RefKind::GarageCooperatives},
                                               {15, RefKind::LandCooperatives},
                                               {16, RefKind::Developers}};
            TReference* book = nullptr;
            int lastCity = 0, lastKind = 0;
            for (const Row& r : rows) {
                const int kind = kinds.value(r.type, 0);
                if (kind == 0)
                    continue;
                // The book is looked up again only when the city or the kind changes.
                if (!book || r.city != lastCity || kind != lastKind) {
                    book = obtain(r.city, kind, 0);
                    lastCity = r.city;
                    lastKind = kind;
                }
                TReferenceItem* e = book->Add();
                e->ID = r.id;
                e->NPP = qint16(r.npp);
                e->PARENT_ID = kind;
                // Streets show the name with its abbreviation, and keep the bare name in VAL.
                if (r.type == 9) {
                    e->NAME = r.name + QLatin1Char(' ') + r.abbr;
                    e->VAL = r.name;
                } else {
                    e->NAME = r.name;
                }
                // Districts keep their name in EXTRA[0]. Each micro-area child gets the district's
                // name in EXTRA[0], its own name in EXTRA[1], and the district id as PARENT_ID.
                if (r.type != 6)
                    continue;
                e->EXTRA[0] = r.name;
                const auto run = areas.constFind({r.city, r.id});
                if (run == areas.constEnd())
                    continue;
                for (size_t i = *run;
                     i < rows.size() && rows[i].city == r.city && rows[i].type == 7 && rows[i].parent == r.id;
                     ++i) {
                    book->HasChildren = true;
                    TReferenceItem* c = book->Add();
                    c->ID = rows[i].id;
                    c->NPP = qint16(rows[i].npp);
                    c->NAME = rows[i].name;
                    c->EXTRA[1] = rows[i].name;
                    c->EXTRA[0] = r.name;
                    c->PARENT_ID = r.id;
                }
            }
        });
}

void TReferenceList::loadGisEqual() {
    runLoader(
        QStringLiteral("SELECT * FROM ADDRESS_GIS_EQUAL WHERE GIS_ID=:GIS_ID ORDER BY CITY_ID, TYPE_ID"),
        [this](fb::Query& q) {
            // Only rows of the configured map provider are read, and of those only street rows
            // (TYPE_ID 9). They form one GisStreets book per city, with ADDRESS_ID as the entry
            // id.
            q.setParam(QStringLiteral("GIS_ID"), ProgramSettings().MapProviderId);
            TReference* book = nullptr;
            int lastCity = 0;
            q.open();
            while (q.next()) {
                if (q.field(QStringLiteral("TYPE_ID")).asInt() != 9)
                    continue;
                const int city = q.field(QStringLiteral("CITY_ID")).asInt();
                if (!book || city != lastCity) {
                    book = obtain(city, RefKind::GisStreets, 0);
                    lastCity = city;
                }
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ADDRESS_ID")).asInt();
                e->NAME = q.field(QStringLiteral("NAME")).asString();
                e->PARENT_ID = RefKind::GisStreets;
            }
        });
}

// The flat books below hold top-level entries only: their PARENT_ID is the kind, so that
// a fill never takes them for children.
void TReferenceList::loadCurrencies() {
    // The currency's ABBR is used as the display NAME, and VAL is copied as is.
    runLoader(QStringLiteral("SELECT ID, ABBR, VAL FROM CURRENCY ORDER BY ID"), [this](fb::Query& q) {
        TReference* book = obtain(0, RefKind::Currencies, 0);
        q.open();
        while (q.next()) {
            TReferenceItem* e = book->Add();
            e->ID = q.field(QStringLiteral("ID")).asInt();
            e->NAME = q.field(QStringLiteral("ABBR")).asString();
            e->VAL = q.field(QStringLiteral("VAL")).asString();
            e->PARENT_ID = RefKind::Currencies;
        }
    });
}

void TReferenceList::ReloadPublicLevels() {
    // Deleting first makes the new book the indexed one for its key. Rows of agency 0 and of the
    // current user's agency are loaded, with DATA_CLASS kept in NPP as a 16-bit value.
    DeleteReference(0, RefKind::PublicLevels);
    runLoader(
        QStringLiteral("SELECT ID, DATA_CLASS, NAME FROM PUBLIC_LEVEL WHERE AGENCY_ID IN (0, :AGENCY_ID) "
                       "ORDER BY NAME"),
        [this](fb::Query& q) {
            q.setParam(QStringLiteral("AGENCY_ID"), CurrentUser().AgencyId);
            TReference* book = AddReference(0, RefKind::PublicLevels, 0);
            q.open();
            while (q.next()) {
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ID")).asInt64();
                e->NAME = q.field(QStringLiteral("NAME")).asString();
                e->NPP = qint16(q.field(QStringLiteral("DATA_CLASS")).asInt());
                e->PARENT_ID = RefKind::PublicLevels;
            }
        });
}

void TReferenceList::loadAgencies() {
    // Deleting first lets a reload replace the indexed book. BLOCKED and HIDE_AGENT are stored as
    // "True"/"False" text in EXTRA.
    DeleteReference(0, RefKind::Agencies);
    runLoader(
        QStringLiteral("SELECT ID, NAME, LAW_FORM, TEL, MAIL_CONT, BLOCKED, TIPCONT, HIDE_AGENT FROM AGENCY "
                       "ORDER BY NAME"),
        [this](fb::Query& q) {
            TReference* book = AddReference(0, RefKind::Agencies, 0);
            q.open();
            while (q.next()) {
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ID")).asInt();
                e->NAME = q.field(QStringLiteral("NAME")).asString();
                e->ABBR = q.field(QStringLiteral("LAW_FORM")).asString();
                e->VAL = q.field(QStringLiteral("TEL")).asString();
                e->EXTRA[0] = boolText(q.field(QStringLiteral("BLOCKED")));
                e->EXTRA[1] = q.field(QStringLiteral("MAIL_CONT")).asString();
                e->EXTRA[2] = q.field(QStringLiteral("TIPCONT")).asString();
                e->EXTRA[3] = boolText(q.field(QStringLiteral("HIDE_AGENT")));
                e->PARENT_ID = RefKind::Agencies;
            }
        });
}

void TReferenceList::loadFilials() {
    // NUM goes in NPP, and the owning AGENCY_ID is kept as text in EXTRA[2].
    DeleteReference(0, RefKind::Filials);
    runLoader(
        QStringLiteral("SELECT ID, NAME, PHONE, NUM, MAIL, BLOCKED, AGENCY_ID FROM FILIAL ORDER BY NAME"),
        [this](fb::Query& q) {
            TReference* book = AddReference(0, RefKind::Filials, 0);
            q.open();
            while (q.next()) {
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ID")).asInt();
                e->NAME = q.field(QStringLiteral("NAME")).asString();
                e->NPP = qint16(q.field(QStringLiteral("NUM")).asInt());
                e->VAL = q.field(QStringLiteral("PHONE")).asString();
                e->EXTRA[0] = boolText(q.field(QStringLiteral("BLOCKED")));
                e->EXTRA[1] = q.field(QStringLiteral("MAIL")).asString();
                e->EXTRA[2] = q.field(QStringLiteral("AGENCY_ID")).asString();
                e->PARENT_ID = RefKind::Filials;
            }
        });
}

void TReferenceList::loadUsers() {
    // NUM goes in NPP, where the user-number lookup below reads it. The work and mobile phones go
    // in ABBR and VAL.
    DeleteReference(0, RefKind::Users);
    runLoader(
        QStringLiteral("SELECT u.ID, u.AGENCY_ID, u.NUM, u.NAME_AS, u.TEL_WORK, u.TEL_SOT, u.MAIL, u.BLOCKED "
                       "FROM DBUSER u ORDER BY u.NAME_AS"),
        [this](fb::Query& q) {
            TReference* book = AddReference(0, RefKind::Users, 0);
            q.open();
            while (q.next()) {
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ID")).asInt();
                e->NAME = q.field(QStringLiteral("NAME_AS")).asString();
                e->NPP = qint16(q.field(QStringLiteral("NUM")).asInt());
                e->ABBR = q.field(QStringLiteral("TEL_WORK")).asString();
                e->VAL = q.field(QStringLiteral("TEL_SOT")).asString();
                e->EXTRA[0] = boolText(q.field(QStringLiteral("BLOCKED")));
                e->EXTRA[1] = q.field(QStringLiteral("MAIL")).asString();
                e->EXTRA[2] = q.field(QStringLiteral("AGENCY_ID")).asString();
                e->PARENT_ID = RefKind::Users;
            }
        });
    // Object numbers take the user's NUM from the users book of the global list.
    if (TDM* dm = TDM::instance())
        dm->setUserNumLookup([](int userId) -> std::optional<int> {
            // The lookup reads g_instance at call time instead of capturing this list, so it
            // follows whichever list is published. No published list, no users book or an unknown
            // user gives nullopt.
            const TReference* users = g_instance ? g_instance->FindReference(0, RefKind::Users) : nullptr;
            const TReferenceItem* u = users ? users->FindById(userId) : nullptr;
            return u ? std::optional<int>(u->NPP) : std::nullopt;
        });
}

void TReferenceList::ReloadExcelTemplates() {
    DeleteReference(0, RefKind::ExcelTemplates);
    runLoader(
        QStringLiteral("SELECT t.ID, t.NAME, list(DISTINCT s.DATA_CLASS, '|') DCS FROM EXCEL_TEMPLATE t LEFT "
                       "JOIN EXCEL_SECTION s ON s.template_id=t.id GROUP BY t.ID, t.NAME ORDER BY t.NAME"),
        [this](fb::Query& q) {
            TReference* book = AddReference(0, RefKind::ExcelTemplates, 0);
            q.open();
            while (q.next()) {
                TReferenceItem* e = book->Add();
                e->ID = q.field(QStringLiteral("ID")).asInt64();
                e->NAME = q.field(QStringLiteral("NAME")).asString();
                // The section data classes are joined with '|', and wrapping the result in '|'
                // lets a class be matched as the token "|n|".
                e->EXTRA[0] = QLatin1Char('|') + q.field(QStringLiteral("DCS")).asString() + QLatin1Char('|');
                e->PARENT_ID = RefKind::ExcelTemplates;
            }
        });
}

void TReferenceList::LoadPartnerSites(int city) {
    // Only an existing partner sites book of the city is updated, so loadReference must have run
    // before this.
    TReference* book = FindReference(city, RefKind::PartnerSites);
    if (!book)
        return;
    runLoader(QStringLiteral("SELECT REPLACE(NAME, 'available_dc_', '') ID, VAL DCS FROM SETTINGS WHERE "
                             "SECTION=:SECTION and NAME like :NAME_LIKE"),
              [book](fb::Query& q) {
                  q.setParam(QStringLiteral("SECTION"), QStringLiteral("tirmalon"));
                  q.setParam(QStringLiteral("NAME_LIKE"), QStringLiteral("available_dc_%"));
                  q.open();
                  while (q.next()) {
                      bool ok = false;
                      // The entry id is the setting name with "available_dc_" removed. Names that
                      // do not parse, or ids with no entry, are skipped, so those entries keep
                      // their current data-class text.
                      const int id = q.field(QStringLiteral("ID")).asString().trimmed().toInt(&ok);
                      if (!ok)
                          continue;
                      if (TReferenceItem* e = book->FindById(id))
                          e->EXTRA[0] =
                              QLatin1Char('|') + q.field(QStringLiteral("DCS")).asString() + QLatin1Char('|');
                  }
              });
}
