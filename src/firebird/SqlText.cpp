#include "SqlText.h"

#include <QRegularExpression>

namespace fb::sqltext {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A word or a parenthesis at some nesting depth, outside strings and comments.
struct Token {
    int pos;
    int len;
    int depth;
    QString upper; // words only
};

// Skips a string, quoted name or comment starting at i; returns the index after it,
// or i when nothing is to be skipped there.
int skipNonCode(const QString& s, int i) {
    const int n = s.size();
    QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        int j = s.indexOf(u'\n', i);
        return j < 0 ? n : j + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        int j = s.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

QList<Token> words(const QString& s) {
    QList<Token> out;
    int depth = 0;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        int k = skipNonCode(s, i);
        if (k != i) {
            i = k;
            continue;
        }
        QChar c = s[i];
        if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            --depth;
            ++i;
        } else if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            out.append({i, j - i, depth, s.mid(i, j - i).toUpper()});
            i = j;
        } else if (c == u':' && i + 1 < n && isIdentStart(s[i + 1])) {
            // a parameter: not a keyword
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            i = j;
        } else {
            ++i;
        }
    }
    return out;
}

struct WhereSpan {
    int keyword = -1;  // position of WHERE, -1 when there is none
    int condStart = -1;
    int condEnd = -1;  // where the clause ends (the next clause or the end of the text)
    int insertAt = -1; // where a new WHERE goes when there is none
};

WhereSpan findWhere(const QString& s) {
    const QList<Token> ws = words(s);
    WhereSpan span;
    int i = 0;
    // The main SELECT is the first one at depth 0 (a CTE's bodies are nested).
    while (i < ws.size() && !(ws[i].depth == 0 && ws[i].upper == u"SELECT"))
        ++i;
    while (i < ws.size() && !(ws[i].depth == 0 && ws[i].upper == u"FROM"))
        ++i;
    if (i >= ws.size())
        return span;
    static const QStringList enders = {u"GROUP"_qs, u"HAVING"_qs, u"PLAN"_qs,  u"UNION"_qs,
                                       u"ORDER"_qs, u"ROWS"_qs,   u"FOR"_qs,   u"WITH"_qs};
    int end = s.size();
    // Trailing ";" and blanks are not part of any clause.
    while (end > 0 && (s[end - 1].isSpace() || s[end - 1] == u';'))
        --end;
    for (++i; i < ws.size(); ++i) {
        const Token& t = ws[i];
        if (t.depth != 0)
            continue;
        if (t.upper == u"WHERE" && span.keyword < 0) {
            span.keyword = t.pos;
            span.condStart = t.pos + t.len;
            continue;
        }
        if (enders.contains(t.upper)) {
            if (t.upper == u"WITH" && !(i + 1 < ws.size() && ws[i + 1].upper == u"LOCK"))
                continue;
            if (span.keyword >= 0)
                span.condEnd = t.pos;
            else
                span.insertAt = t.pos;
            break;
        }
    }
    if (span.keyword >= 0 && span.condEnd < 0)
        span.condEnd = end;
    if (span.keyword < 0 && span.insertAt < 0)
        span.insertAt = end;
    return span;
}

} // namespace

ParsedParams parseParams(const QString& sql) {
    ParsedParams out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    // EXECUTE BLOCK: substitute only before the top-level AS that opens the body.
    int stopAt = n;
    {
        const QList<Token> ws = words(sql);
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
    WhereSpan w = findWhere(select);
    if (w.keyword < 0)
        return {};
    return select.mid(w.condStart, w.condEnd - w.condStart).trimmed();
}

namespace {

QString trimmedRight(const QString& s) {
    int e = s.size();
    while (e > 0 && s[e - 1].isSpace())
        --e;
    return s.left(e);
}

QString trimmedLeft(const QString& s) {
    int b = 0;
    while (b < s.size() && s[b].isSpace())
        ++b;
    return s.mid(b);
}

// Joins a head, an optional clause and the rest of a select with single blanks.
QString joinClause(const QString& head, const QString& clause, const QString& tail) {
    QString out = trimmedRight(head);
    if (!clause.isEmpty())
        out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + clause;
    QString rest = trimmedLeft(tail);
    if (!rest.isEmpty())
        out += (rest[0] == u';' ? QString() : QStringLiteral(" ")) + rest;
    return out;
}

} // namespace

QString setMainWhere(const QString& select, const QString& condition) {
    WhereSpan w = findWhere(select);
    const QString cond = condition.trimmed();
    const QString clause = cond.isEmpty() ? QString() : u"WHERE "_qs + cond;
    if (w.keyword >= 0)
        return joinClause(select.left(w.keyword), clause, select.mid(w.condEnd));
    if (cond.isEmpty() || w.insertAt < 0)
        return select;
    return joinClause(select.left(w.insertAt), clause, select.mid(w.insertAt));
}

QString rowsClause(int n) { return n < 1 ? QString() : QStringLiteral(" ROWS 1 TO %1").arg(n); }

QString withoutRowsLimit(const QString& select) {
    static const QRegularExpression re(QStringLiteral("\\s+ROWS\\s+\\d+(\\s+TO\\s+\\d+)?\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString s = select;
    s.remove(re);
    return s;
}

QString withRowsLimit(const QString& select, int n) {
    QString s = withoutRowsLimit(select);
    if (n < 1)
        return s;
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == u';'))
        s.chop(1);
    return s + rowsClause(n);
}

bool isIdentifier(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch();
}

} // namespace fb::sqltext
