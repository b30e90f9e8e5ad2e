/*
 * Runs isql-style SQL scripts on one transaction. split cuts the text into statements at the
 * terminator in force, applies SET TERM, and records each statement's first line. run executes the
 * statements in order, wrapping fb::Error into ScriptError with that line and text, and lets
 * m_hook decide whether to skip the statement. execute handles COMMIT, ROLLBACK, AUTODDL, BLOBFILE
 * and display settings itself and hands the rest to executeSql. executeSql turns BLOB references
 * into parameters, prepares and runs the statement, and commits after DDL while autoddl is on.
 */
#include "ScriptRunner.h"

#include "Client.h"
#include "Database.h"
#include "Query.h"
#include "SqlText.h"
#include "Transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

using namespace Firebird;

namespace fb {
using namespace Internal;

namespace {

// A CR always ends a line, but an LF only ends one when no CR comes just before it, so "\r\n"
// counts once.
bool isLineEnd(QStringView s, int k) { return s[k] == u'\r' || (s[k] == u'\n' && (k == 0 || s[k - 1] != u'\r')); }

// The statement as the runner matches its own commands: comments dropped, blanks
// collapsed to one, strings kept as they are.
QString bare(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (int i = 0; i < text.size();) {
        const int k = skipNonCode(text, i);
        // A skipped span that starts with '-' or '/' is a comment; any other skipped span is a
        // quoted string and is copied verbatim.
        const bool comment = k != i && (text[i] == u'-' || text[i] == u'/');
        if (comment || (k == i && text[i].isSpace())) {
            blank = true;
            i = k != i ? k : i + 1;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        if (k != i) {
            out += text.mid(i, k - i);
            i = k;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

bool isHex(QStringView s, int from, int count) {
    // A range that runs past the end of the text is not hex.
    if (from + count > s.size())
        return false;
    for (int k = from; k < from + count; ++k) {
        const char16_t c = s[k].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

// ":hOOOOOOOO_LLLLLLLL" at i: the offset and length in the BLOB file.
bool blobRef(QStringView s, int i, qint64& offset, qint64& length) {
    // The reference is exactly 19 characters: ':', 'h', 8 hex digits, '_' and 8 hex digits. For
    // example, ":h00000010_00000004" gives offset 16 and length 4.
    if (!(i + 19 <= s.size() && s[i] == u':' && s[i + 1] == u'h' && isHex(s, i + 2, 8) && s[i + 10] == u'_' &&
          isHex(s, i + 11, 8)))
        return false;
    offset = s.mid(i + 2, 8).toLongLong(nullptr, 16);
    length = s.mid(i + 11, 8).toLongLong(nullptr, 16);
    return true;
}

struct BlobRef {
    qint64 offset;
    qint64 length;
};

} // namespace

ScriptRunner::ScriptRunner(Transaction& tr) : m_tr(tr) {}

QList<ScriptStatement> ScriptRunner::split(const QString& script) {
    static const QRegularExpression setTerm(QStringLiteral("^SET TERM (\\S+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const QStringView sv(script);
    const int n = int(script.size());
    int line = 1;
    int start = -1; // position of the statement's first significant character
    int startLine = 0;
    int i = 0;
    // Skipped spans can hold line breaks, so they are counted too; this keeps the line numbers
    // right for statements after a multi-line comment or string.
    auto countLines = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (isLineEnd(sv, k))
                ++line;
    };
    while (i < n) {
        bool closed = true;
        const int k = skipNonCode(sv, i, &closed);
        if (k != i) {
            // An unclosed block comment stops the split, and the error shows the rest of its first
            // line.
            if (!closed && script[i] == u'/') {
                int eol = i;
                while (eol < n && script[eol] != u'\n' && script[eol] != u'\r')
                    ++eol;
                throw ScriptError(Error(QStringLiteral("Unterminated comment")), line,
                                  sv.mid(i, eol - i).toString());
            }
            const bool isComment = script[i] == u'-' || script[i] == u'/';
            // A string can begin a statement, but a comment cannot. Leading comments therefore
            // stay out of the statement text, while comments after its start stay inside it.
            if (!isComment && start < 0) {
                start = i;
                startLine = line;
            }
            countLines(i, k);
            i = k;
            continue;
        }
        // Strings and comments were skipped above, so a terminator inside them never ends a
        // statement. The match is case-sensitive and uses the terminator currently in force.
        if (sv.mid(i, term.size()) == term) {
            const int end = i + int(term.size()); // past the terminator in force, before SET TERM changes it
            // A terminator with nothing before it, as in ";;", produces no statement.
            if (start >= 0) {
                const QString text = sv.mid(start, i - start).trimmed().toString();
                // SET TERM is consumed here and never returned. For example, "SET TERM ^ ;"
                // switches the terminator to "^", and the regex runs on bare() so comments or
                // extra blanks inside it do not matter.
                auto m = setTerm.match(bare(text));
                if (m.hasMatch())
                    term = m.captured(1);
                else
                    out.append({text, startLine});
            }
            i = end;
            start = -1;
            continue;
        }
        if (isLineEnd(sv, i))
            ++line;
        else if (!script[i].isSpace() && start < 0) {
            start = i;
            startLine = line;
        }
        ++i;
    }
    // Text after the last terminator still becomes a statement, unless it is empty or a SET TERM.
    if (start >= 0) {
        const QString text = sv.mid(start).trimmed().toString();
        if (!text.isEmpty() && !setTerm.match(bare(text)).hasMatch())
            out.append({text, startLine});
    }
    return out;
}

int ScriptRunner::runFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the script %1: %2").arg(path, f.errorString()));
    return run(QString::fromUtf8(f.readAll()));
}

int ScriptRunner::run(const QString& script) {
    int skipped = 0;
    const QList<ScriptStatement> statements = split(script);
    const int count = int(statements.size());
    int number = 0;
    for (const ScriptStatement& s : statements) {
        ++number;
        try {
            execute(s);
        } catch (const ScriptError&) {
            throw;
        } catch (const Error& e) {
            ScriptError se(e, s.line, s.text);
            // The hook returns true to skip the failed statement and go on. With no hook set, the
            // first error stops the run.
            if (!m_hook || !m_hook(se))
                throw se;
            ++skipped;
        }
        // The progress hook runs after every statement, skipped ones included, with a 1-based
        // number and the total.
        if (m_statementHook)
            m_statementHook(number, count);
    }
    return skipped;
}

void ScriptRunner::execute(const ScriptStatement& s) {
    // Matched against bare(): one blank between words, no comments.
    constexpr auto ci = QRegularExpression::CaseInsensitiveOption;
    static const QRegularExpression transaction(
        QStringLiteral("^(COMMIT|ROLLBACK)( WORK)?( RETAIN( SNAPSHOT)?)?$"), ci);
    static const QRegularExpression autoDdl(QStringLiteral("^SET AUTODDL (ON|OFF)$"), ci);
    static const QRegularExpression blobFile(QStringLiteral("^SET BLOBFILE '((?:[^']|'')*)'$"), ci);
    static const QRegularExpression ignored(
        QStringLiteral("^SET (NAMES|SQL DIALECT|ECHO|BAIL|LIST|COUNT|PLAN|PLANONLY|STATS|WARNINGS|HEADING|WNG|TIME)\\b.*$"),
        ci | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unsupported(QStringLiteral("^(CREATE (DATABASE|SCHEMA)|CONNECT)\\b"), ci);
    const QString t = bare(s.text);
    if (auto m = transaction.match(t); m.hasMatch()) {
        // The transaction object ends its own handle; the engine must never do it behind its back.
        const bool commit = m.captured(1).toUpper() == u"COMMIT";
        const bool retain = m.capturedLength(3) > 0;
        // With no active transaction, COMMIT or ROLLBACK does nothing, so two commits in a row are
        // harmless.
        if (!m_tr.isActive())
            return;
        if (commit && retain)
            m_tr.commitRetaining();
        else if (commit)
            m_tr.commit();
        else if (retain)
            m_tr.rollbackRetaining();
        else
            m_tr.rollback();
        return;
    }
    if (auto m = autoDdl.match(t); m.hasMatch()) {
        m_autoDdl = m.captured(1).toUpper() == u"ON";
        return;
    }
    if (auto m = blobFile.match(t); m.hasMatch()) {
        // Doubled quotes in the path are undone, so 'a''b.bin' names the file a'b.bin.
        m_blobFile = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
        return;
    }
    // Display and session settings of isql are accepted and skipped without reaching the engine.
    if (ignored.match(t).hasMatch())
        return;
    // The runner only works inside the attachment and transaction it was given. The message shows
    // at most 40 characters of the bare text.
    if (unsupported.match(t).hasMatch())
        throw Error(QStringLiteral("Statement not allowed in a script: %1").arg(t.left(40)));
    // The original text goes to the engine, not the bare() form, so its comments and line layout
    // are kept.
    executeSql(s.text);
}

void ScriptRunner::executeSql(const QString& text) {
    // ":hOOOOOOOO_LLLLLLLL" outside strings and comments become BLOB parameters read from the side file.
    const QStringView tv(text);
    QString sql;
    QList<BlobRef> refs;
    sql.reserve(text.size());
    // Strings and comments are copied as they are, so reference-like text inside a literal stays
    // literal.
    for (int i = 0; i < text.size();) {
        const int k = skipNonCode(tv, i);
        if (k != i) {
            sql += tv.mid(i, k - i);
            i = k;
            continue;
        }
        BlobRef ref;
        // Each reference becomes a positional '?', so the i-th reference fills input parameter i.
        if (blobRef(tv, i, ref.offset, ref.length)) {
            refs.append(ref);
            sql += u'?';
            i += 19;
            continue;
        }
        sql += text[i];
        ++i;
    }

    // The transaction must be started before prepare, because prepare takes its handle.
    m_tr.startIfNeeded();
    IAttachment* att = m_tr.database().attachment();
    Status st;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IResultSet* rs = nullptr;
    try {
        guard([&] {
            // The length 0 tells the engine to read the UTF-8 text up to its terminating zero; 3
            // is the SQL dialect.
            stmt = att->prepare(&st, m_tr.handle(), 0, utf8(sql).constData(), 3, 0);
            const unsigned type = stmt->getType(&st);
            refuseTransactionControl(type, text);
            std::vector<unsigned char> inBuf;
            if (!refs.isEmpty()) {
                // References can only be resolved once an earlier SET BLOBFILE in the script has
                // named the side file.
                if (m_blobFile.isEmpty())
                    throw Error(QStringLiteral("BLOB reference without SET BLOBFILE"));
                QFile f(m_blobFile);
                if (!f.open(QIODevice::ReadOnly))
                    throw Error(QStringLiteral("Cannot read the BLOB file %1").arg(m_blobFile));
                inMeta = stmt->getInputMetadata(&st);
                inBuf.assign(inMeta->getMessageLength(&st), 0);
                for (int i = 0; i < refs.size(); ++i) {
                    if (!f.seek(refs[i].offset))
                        throw Error(QStringLiteral("BLOB reference beyond the end of %1").arg(m_blobFile));
                    QByteArray bytes = f.read(refs[i].length);
                    if (bytes.size() != refs[i].length)
                        throw Error(QStringLiteral("BLOB reference beyond the end of %1").arg(m_blobFile));
                    // Clearing the low bit, which marks a nullable column in the type code, lets
                    // both forms of SQL_BLOB pass.
                    if ((inMeta->getType(&st, unsigned(i)) & ~1u) != SQL_BLOB)
                        throw Error(QStringLiteral("A BLOB reference stands for a column that is not a BLOB"));
                    // A null indicator of 0 marks the value as present. writeBlob then stores the
                    // new BLOB's id into the parameter's slot.
                    short notNull = 0;
                    std::memcpy(inBuf.data() + inMeta->getNullOffset(&st, unsigned(i)), &notNull, sizeof notNull);
                    Query::writeBlob(m_tr, bytes, inBuf.data() + inMeta->getOffset(&st, unsigned(i)));
                }
            }
            // A select is opened and closed at once. The runner keeps no rows; it only makes the
            // engine run the statement.
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                rs = stmt->openCursor(&st, m_tr.handle(), inMeta, inBuf.empty() ? nullptr : inBuf.data(), nullptr, 0);
                rs->close(&st);
                rs = nullptr;
            } else {
                stmt->execute(&st, m_tr.handle(), inMeta, inBuf.empty() ? nullptr : inBuf.data(), nullptr, nullptr);
            }
            if (type == isc_info_sql_stmt_ddl && m_autoDdl) {
                // The statement is released and cleared before the commit, so the cleanup below
                // does not release it a second time.
                stmt->release();
                stmt = nullptr;
                m_tr.commit();
            }
        });
    } catch (...) {
        // Everything acquired so far is released before the exception travels on.
        if (rs)
            rs->release();
        if (inMeta)
            inMeta->release();
        if (stmt)
            stmt->release();
        throw;
    }
    if (inMeta)
        inMeta->release();
    if (stmt)
        stmt->release();
}

} // namespace fb
