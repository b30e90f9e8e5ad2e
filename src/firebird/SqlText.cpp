#include "SqlText.h"

#include "Error.h"

#include <QRegularExpression>

namespace fb::Internal {

int skipNumber(QStringView s, int i) {
    const int n = int(s.size());
    auto digit = [&](int k) { return k < n && s[k].isDigit(); };
    if (!digit(i))
        return i;
    if (s[i] == u'0' && i + 1 < n && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        int j = i + 2;
        while (j < n && (s[j].isDigit() || QStringView(u"abcdefABCDEF").contains(s[j])))
            ++j;
        return j;
    }
    int j = i;
    while (digit(j))
        ++j;
    if (j < n && s[j] == u'.')
        for (++j; digit(j);)
            ++j;
    if (j < n && (s[j] == u'e' || s[j] == u'E')) {
        const int sign = j + 1 < n && (s[j + 1] == u'+' || s[j + 1] == u'-') ? 1 : 0;
        if (digit(j + 1 + sign))
            for (j += 1 + sign; digit(j);)
                ++j;
    }
    return j;
}

namespace {
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Whether the character at i is inside a word the engine reads on from before it. A run of
// word characters may start with a number, which ends where a letter that no number takes
// begins: "FOOq" is one name, while in "1q", "1.5q", "1e5q" or "0x1Fq" the q starts anew.
bool continuesWord(QStringView s, int i) {
    int j = i;
    while (j > 0 && isIdentChar(s[j - 1]))
        --j;
    while (j < i) {
        if (s[j].isDigit()) {
            j = skipNumber(s.left(i), j);
            continue;
        }
        if (s[j].isLetter() || s[j] == u'_')
            return true; // a name, which takes every word character up to i
        ++j;
    }
    return false;
}
} // namespace

int skipNonCode(QStringView s, int i, bool* closed) {
    const int n = int(s.size());
    if (closed)
        *closed = true;
    auto runsOut = [&] {
        if (closed)
            *closed = false;
        return n;
    };
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        for (int j = i + 1; j < n; ++j) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        return runsOut();
    }
    if ((c == u'q' || c == u'Q') && i + 2 < n && s[i + 1] == u'\'' && !continuesWord(s, i)) {
        // q'<text>': ends at the closing partner of its opening mark followed by a quote.
        const QChar open = s[i + 2];
        QChar close = open;
        if (open == u'(')
            close = u')';
        else if (open == u'[')
            close = u']';
        else if (open == u'{')
            close = u'}';
        else if (open == u'<')
            close = u'>';
        for (int j = i + 3; j + 1 < n; ++j)
            if (s[j] == close && s[j + 1] == u'\'')
                return j + 2;
        return runsOut();
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        int j = i + 2;
        while (j < n && s[j] != u'\n' && s[j] != u'\r')
            ++j;
        return j;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype j = s.indexOf(u"*/", i + 2);
        return j < 0 ? runsOut() : int(j) + 2;
    }
    return i;
}

} // namespace fb::Internal

namespace fb::sqltext {

using Internal::skipNonCode;
using Internal::skipNumber;

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A word at some nesting depth, outside strings and comments.
struct Token {
    int pos;
    int len;
    int depth;
    int codeBefore; // the index after the last code (not a blank, comment or ";") before it
    QString upper;
};

struct Lexed {
    QList<Token> words;
    int codeEnd = 0; // the index after the last code of the text
};

Lexed lex(const QString& s) {
    Lexed out;
    int depth = 0;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const int k = skipNonCode(s, i);
        if (k != i) {
            if (s[i] == u'\'' || s[i] == u'"' || s[i] == u'q' || s[i] == u'Q')
                out.codeEnd = k;
            i = k;
            continue;
        }
        const QChar c = s[i];
        if (c.isDigit()) {
            out.codeEnd = i = skipNumber(s, i);
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            out.words.append({i, j - i, depth, out.codeEnd, s.mid(i, j - i).toUpper()});
            out.codeEnd = i = j;
            continue;
        }
        if (c == u':' && i + 1 < n && isIdentStart(s[i + 1])) {
            // a parameter: code, but not a keyword
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            out.codeEnd = i = j;
            continue;
        }
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (!c.isSpace() && c != u';')
            out.codeEnd = i + 1;
        ++i;
    }
    return out;
}

// Where the clauses of the main query stand. Insertion points are right after code, so
// that nothing added follows a comment.
struct Clauses {
    bool hasFrom = false;
    int whereKeyword = -1;  // -1 when there is no WHERE
    int whereCondStart = -1;
    int whereCondEnd = -1;  // after the condition's last code
    int whereInsert = -1;   // where a new WHERE goes when there is none
    int limitStart = -1;    // ROWS, OFFSET or FETCH; -1 when there is none
    int limitEnd = -1;      // after the limit's last code
    int limitInsert = -1;   // where a new ROWS goes: before FOR UPDATE / WITH LOCK
};

Clauses findClauses(const QString& s) {
    const Lexed lx = lex(s);
    const QList<Token>& ws = lx.words;
    Clauses c;
    if (ws.isEmpty() || ws[0].depth != 0 || (ws[0].upper != u"SELECT" && ws[0].upper != u"WITH"))
        return c;
    int i = 0;
    // The main SELECT is the first one at depth 0 (a CTE's bodies are nested).
    while (i < ws.size() && !(ws[i].depth == 0 && ws[i].upper == u"SELECT"))
        ++i;
    while (i < ws.size() && !(ws[i].depth == 0 && ws[i].upper == u"FROM"))
        ++i;
    if (i >= ws.size())
        return c;
    c.hasFrom = true;
    static const QStringList whereEnders = {u"GROUP"_qs, u"HAVING"_qs, u"PLAN"_qs,  u"UNION"_qs, u"ORDER"_qs,
                                            u"ROWS"_qs,  u"OFFSET"_qs, u"FETCH"_qs, u"FOR"_qs,   u"WITH"_qs};
    bool whereDone = false;
    for (++i; i < ws.size(); ++i) {
        const Token& t = ws[i];
        if (t.depth != 0)
            continue;
        const QString next = i + 1 < ws.size() && ws[i + 1].depth == 0 ? ws[i + 1].upper : QString();
        const bool lock = (t.upper == u"FOR" && next == u"UPDATE") || (t.upper == u"WITH" && next == u"LOCK");
        if (t.upper == u"FOR" || t.upper == u"WITH") {
            if (!lock)
                continue;
        }
        if (!whereDone) {
            if (t.upper == u"WHERE" && c.whereKeyword < 0) {
                c.whereKeyword = t.pos;
                c.whereCondStart = t.pos + t.len;
                continue;
            }
            if (whereEnders.contains(t.upper)) {
                if (c.whereKeyword >= 0)
                    c.whereCondEnd = t.codeBefore;
                else
                    c.whereInsert = t.codeBefore;
                whereDone = true;
            }
        }
        if (c.limitStart < 0 && (t.upper == u"ROWS" || t.upper == u"OFFSET" || t.upper == u"FETCH"))
            c.limitStart = t.pos;
        if (lock) {
            if (c.limitStart >= 0)
                c.limitEnd = t.codeBefore;
            c.limitInsert = t.codeBefore;
            break;
        }
    }
    if (c.whereKeyword >= 0 && c.whereCondEnd < 0)
        c.whereCondEnd = lx.codeEnd;
    if (c.whereKeyword < 0 && c.whereInsert < 0)
        c.whereInsert = lx.codeEnd;
    if (c.limitStart >= 0 && c.limitEnd < 0)
        c.limitEnd = lx.codeEnd;
    if (c.limitInsert < 0)
        c.limitInsert = lx.codeEnd;
    return c;
}

Clauses mainClauses(const QString& select) {
    Clauses c = findClauses(select);
    if (!c.hasFrom)
        throw Error(QStringLiteral("No main FROM to change in the statement: %1").arg(select.left(80)));
    return c;
}

} // namespace

ParsedParams parseParams(const QString& sql) {
    ParsedParams out;
    out.sql.reserve(sql.size());
    const int n = int(sql.size());
    // EXECUTE BLOCK: substitute only before the top-level AS that opens the body.
    int stopAt = n;
    {
        const QList<Token> ws = lex(sql).words;
        if (ws.size() >= 2 && ws[0].upper == u"EXECUTE" && ws[1].upper == u"BLOCK") {
            for (const Token& t : ws)
                if (t.depth == 0 && t.upper == u"AS") {
                    stopAt = t.pos;
                    break;
                }
        }
    }
    int i = 0;
    while (i < n) {
        int k = skipNonCode(sql, i);
        if (k != i) {
            out.sql += QStringView(sql).mid(i, k - i);
            i = k;
            continue;
        }
        QChar c = sql[i];
        if (i < stopAt && c == u':' && i + 1 < n && isIdentStart(sql[i + 1]) &&
            (i == 0 || !isIdentChar(sql[i - 1]))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            out.names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out.sql += u'?';
            i = j;
            continue;
        }
        if (isIdentStart(c)) { // copy whole words so that "a:b" is never split oddly
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        out.sql += c;
        ++i;
    }
    return out;
}

QString mainWhere(const QString& select) {
    const Clauses c = findClauses(select);
    if (c.whereKeyword < 0)
        return {};
    return select.mid(c.whereCondStart, c.whereCondEnd - c.whereCondStart).trimmed();
}

namespace {

QString trimmedRight(QStringView s) {
    qsizetype e = s.size();
    while (e > 0 && s[e - 1].isSpace())
        --e;
    return s.left(e).toString();
}

QStringView trimmedLeft(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && s[b].isSpace())
        ++b;
    return s.mid(b);
}

// True when a "--" comment runs to the end of s: whatever is appended would be part of it.
bool endsInLineComment(QStringView s) {
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const int k = skipNonCode(s, i);
        if (k == n && k != i && s[i] == u'-')
            return true;
        i = k != i ? k : i + 1;
    }
    return false;
}

// Joins a head, an optional clause and the rest of a select: a blank between them, or a
// line break after a line comment.
QString joinClause(QStringView head, const QString& clause, QStringView tail) {
    QString out = trimmedRight(head);
    auto append = [&out](QStringView piece) {
        if (!out.isEmpty() && piece[0] != u';')
            out += endsInLineComment(out) ? u'\n' : u' ';
        out += piece;
    };
    if (!clause.isEmpty())
        append(clause);
    const QStringView rest = trimmedLeft(tail);
    if (!rest.isEmpty())
        append(rest);
    return out;
}

} // namespace

QString setMainWhere(const QString& select, const QString& condition) {
    const Clauses c = mainClauses(select);
    const QString cond = condition.trimmed();
    const QString clause = cond.isEmpty() ? QString() : u"WHERE "_qs + cond;
    const QStringView s(select);
    if (c.whereKeyword >= 0)
        return joinClause(s.left(c.whereKeyword), clause, s.mid(c.whereCondEnd));
    if (cond.isEmpty())
        return select;
    return joinClause(s.left(c.whereInsert), clause, s.mid(c.whereInsert));
}

QString rowsClause(int n) { return n < 1 ? QString() : QStringLiteral(" ROWS 1 TO %1").arg(n); }

QString withoutRowsLimit(const QString& select) {
    const Clauses c = mainClauses(select);
    if (c.limitStart < 0)
        return select;
    const QStringView s(select);
    return joinClause(s.left(c.limitStart), QString(), s.mid(c.limitEnd));
}

QString withRowsLimit(const QString& select, int n) {
    if (n < 1)
        return withoutRowsLimit(select);
    const Clauses c = mainClauses(select);
    const QStringView s(select);
    const QString clause = rowsClause(n).trimmed();
    if (c.limitStart >= 0)
        return joinClause(s.left(c.limitStart), clause, s.mid(c.limitEnd));
    return joinClause(s.left(c.limitInsert), clause, s.mid(c.limitInsert));
}

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

namespace {

// A piece of code of a statement: a name, a single mark such as "." or "(", or anything else
// that is code (a literal, a number, a ":NAME" parameter, an operator).
struct CodeToken {
    enum Kind { Word, QuotedName, Mark, Other } kind;
    QString text;  // words upper-cased, quoted names as they stand, marks as they are
    int depth = 0; // parentheses around it; a parenthesis itself stands outside
};

QList<CodeToken> codeTokens(const QString& sql) {
    QList<CodeToken> out;
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        bool closed = true;
        const int k = skipNonCode(sql, i, &closed);
        if (!closed)
            throw Error(QStringLiteral("Unterminated string, quoted name or comment"));
        if (k != i) {
            if (sql[i] == u'"')
                out.append({CodeToken::QuotedName,
                            sql.mid(i + 1, k - i - 2).replace(QStringLiteral("\"\""), QStringLiteral("\"")), depth});
            else if (sql[i] != u'-' && sql[i] != u'/')
                out.append({CodeToken::Other, QString(), depth});
            i = k;
            continue;
        }
        const QChar c = sql[i];
        if (c.isDigit()) {
            i = skipNumber(sql, i);
            out.append({CodeToken::Other, QString(), depth});
            continue;
        }
        if (isIdentStart(c) || (c == u':' && i + 1 < n && isIdentStart(sql[i + 1]))) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            if (c == u':')
                out.append({CodeToken::Other, QString(), depth});
            else
                out.append({CodeToken::Word, sql.mid(i, j - i).toUpper(), depth});
            i = j;
            continue;
        }
        if (c == u')')
            --depth;
        if (c == u'(' || c == u')' || c == u'.' || c == u',')
            out.append({CodeToken::Mark, QString(c), depth});
        else if (!c.isSpace())
            out.append({CodeToken::Other, QString(), depth});
        if (c == u'(')
            ++depth;
        ++i;
    }
    return out;
}

bool isName(const CodeToken& t) { return t.kind == CodeToken::Word || t.kind == CodeToken::QuotedName; }
bool isWord(const CodeToken& t, QStringView word) { return t.kind == CodeToken::Word && t.text == word; }
bool isMark(const CodeToken& t, QChar mark) { return t.kind == CodeToken::Mark && t.text == mark; }

// Whether the comma at c separates the tables of a FROM: the clause it stands in, at its own
// depth, began with FROM.
bool inTableList(const QList<CodeToken>& ts, int c) {
    static const QStringList clauses = {u"FROM"_qs,  u"SELECT"_qs,    u"WHERE"_qs,    u"SET"_qs,
                                        u"GROUP"_qs, u"HAVING"_qs,    u"ORDER"_qs,    u"PLAN"_qs,
                                        u"UNION"_qs, u"VALUES"_qs,    u"RETURNING"_qs, u"MATCHING"_qs,
                                        u"ROWS"_qs,  u"BY"_qs,        u"WINDOW"_qs};
    const int depth = ts[c].depth;
    for (int k = c - 1; k >= 0; --k) {
        if (ts[k].depth < depth)
            return false;
        if (ts[k].depth == depth && ts[k].kind == CodeToken::Word && clauses.contains(ts[k].text))
            return ts[k].text == u"FROM";
    }
    return false;
}

// Whether the name at k stands where a table, view or procedure is named.
bool atTablePlace(const QList<CodeToken>& ts, int k) {
    if (k == 0)
        return false;
    const CodeToken& before = ts[k - 1];
    for (QStringView word : {u"FROM", u"JOIN", u"INTO", u"UPDATE", u"USING", u"LATERAL"})
        if (isWord(before, word))
            return true;
    return isMark(before, u',') && inTableList(ts, k - 1);
}

} // namespace

QStringList statementNames(const QString& sql) {
    QStringList names;
    for (const CodeToken& t : codeTokens(sql))
        if (isName(t))
            names << t.text;
    return names;
}

QStringList statementObjectNames(const QString& sql) {
    const QList<CodeToken> ts = codeTokens(sql);
    const int n = int(ts.size());
    auto at = [&](int k) -> const CodeToken& {
        static const CodeToken none{CodeToken::Other, QString(), 0};
        return k >= 0 && k < n ? ts[k] : none;
    };
    QStringList names;
    for (int k = 0; k < n; ++k) {
        if (!isName(ts[k]))
            continue;
        const bool called = isMark(at(k + 1), u'(');
        // After a dot: a column of a table or alias, or a routine of the package before it.
        if (isMark(at(k - 1), u'.'))
            continue;
        // Before a dot: the table or alias a column belongs to. A package stays: its routine
        // is called, or named where a procedure is selected from.
        if (isMark(at(k + 1), u'.') && !atTablePlace(ts, k) && !(isName(at(k + 2)) && isMark(at(k + 3), u'(')))
            continue;
        // An alias: after AS, after the name of a table where a table is named, or after the
        // parenthesis that ends a derived table or a procedure's arguments.
        if (!called && (isWord(at(k - 1), u"AS") || isMark(at(k - 1), u')') ||
                        (isName(at(k - 1)) && atTablePlace(ts, k - 1))))
            continue;
        names << ts[k].text;
    }
    return names;
}

} // namespace fb::sqltext
