#include "ScriptRunner.h"

#include "Client.h"
#include "Database.h"
#include "Query.h"
#include "Transaction.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

using namespace Firebird;

namespace fb {
using namespace Internal;

namespace {

// Index after a string, quoted name or comment at i, or i when none starts there.
int skipNonCode(const QString& s, int i) {
    const int n = s.size();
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
        return n;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        int j = s.indexOf(u'\n', i);
        return j < 0 ? n : j;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        int j = s.indexOf(QStringLiteral("*/"), i + 2);
        return j < 0 ? n : j + 2;
    }
    return i;
}

struct BlobRef {
    qint64 offset;
    qint64 length;
};

} // namespace

ScriptRunner::ScriptRunner(Transaction& tr) : m_tr(tr) {}

QList<ScriptStatement> ScriptRunner::split(const QString& script) {
    static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QList<ScriptStatement> out;
    QString term = QStringLiteral(";");
    const int n = script.size();
    int line = 1;
    int start = -1; // position of the statement's first significant character
    int startLine = 0;
    int i = 0;
    auto countLines = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (script[k] == u'\n')
                ++line;
    };
    while (i < n) {
        const int k = skipNonCode(script, i);
        if (k != i) {
            const bool isString = script[i] == u'\'' || script[i] == u'"';
            if (isString && start < 0) {
                start = i;
                startLine = line;
            }
            countLines(i, k);
            i = k;
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            const int end = i + int(term.size()); // past the terminator in force, before SET TERM changes it
            if (start >= 0) {
                const QString text = script.mid(start, i - start).trimmed();
                auto m = setTerm.match(text);
                if (m.hasMatch())
                    term = m.captured(1);
                else
                    out.append({text, startLine});
            }
            i = end;
            start = -1;
            continue;
        }
        const QChar c = script[i];
        if (c == u'\n')
            ++line;
        else if (!c.isSpace() && start < 0) {
            start = i;
            startLine = line;
        }
        ++i;
    }
    if (start >= 0) {
        const QString text = script.mid(start).trimmed();
        if (!text.isEmpty() && !setTerm.match(text).hasMatch())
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
    for (const ScriptStatement& s : split(script)) {
        try {
            execute(s);
        } catch (const ScriptError&) {
            throw;
        } catch (const Error& e) {
            ScriptError se(e, s.line, s.text);
            if (m_hook && m_hook(se)) {
                ++skipped;
                continue;
            }
            throw se;
        }
    }
    return skipped;
}

void ScriptRunner::execute(const ScriptStatement& s) {
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rollback(QStringLiteral("^ROLLBACK(\\s+WORK)?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression autoDdl(QStringLiteral("^SET\\s+AUTODDL\\s+(ON|OFF)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blobFile(QStringLiteral("^SET\\s+BLOBFILE\\s+'((?:[^']|'')*)'$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ignored(
        QStringLiteral("^SET\\s+(NAMES|SQL\\s+DIALECT|ECHO|BAIL|LIST|COUNT|PLAN|PLANONLY|STATS|WARNINGS|HEADING|WNG|TIME)\\b.*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression unsupported(QStringLiteral("^(CREATE\\s+DATABASE|CREATE\\s+SCHEMA|CONNECT)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString& t = s.text;
    if (commit.match(t).hasMatch()) {
        if (m_tr.isActive())
            m_tr.commit();
        return;
    }
    if (rollback.match(t).hasMatch()) {
        if (m_tr.isActive())
            m_tr.rollback();
        return;
    }
    if (auto m = autoDdl.match(t); m.hasMatch()) {
        m_autoDdl = m.captured(1).toUpper() == u"ON";
        return;
    }
    if (auto m = blobFile.match(t); m.hasMatch()) {
        m_blobFile = m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"));
        return;
    }
    if (ignored.match(t).hasMatch())
        return;
    if (unsupported.match(t).hasMatch())
        throw Error(QStringLiteral("Statement not allowed in a script: %1").arg(t.left(40)));
    executeSql(t);
}

void ScriptRunner::executeSql(const QString& text) {
    // ":hOOOOOOOO_LLLLLLLL" outside strings become BLOB parameters read from the side file.
    static const QRegularExpression ref(QStringLiteral("^:h([0-9A-Fa-f]{8})_([0-9A-Fa-f]{8})"));
    QString sql;
    QList<BlobRef> refs;
    sql.reserve(text.size());
    for (int i = 0; i < text.size();) {
        int k = skipNonCode(text, i);
        if (k != i) {
            sql += QStringView(text).mid(i, k - i);
            i = k;
            continue;
        }
        if (text[i] == u':') {
            auto m = ref.match(QStringView(text).mid(i));
            if (m.hasMatch()) {
                refs.append({m.captured(1).toLongLong(nullptr, 16), m.captured(2).toLongLong(nullptr, 16)});
                sql += u'?';
                i += int(m.capturedLength());
                continue;
            }
        }
        sql += text[i];
        ++i;
    }

    m_tr.startIfNeeded();
    IAttachment* att = m_tr.database().attachment();
    Status st;
    IStatement* stmt = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IResultSet* rs = nullptr;
    try {
        guard([&] {
            stmt = att->prepare(&st, m_tr.handle(), 0, utf8(sql).constData(), 3, 0);
            const unsigned type = stmt->getType(&st);
            std::vector<unsigned char> inBuf;
            if (!refs.isEmpty()) {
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
                    if ((inMeta->getType(&st, unsigned(i)) & ~1u) != SQL_BLOB)
                        throw Error(QStringLiteral("A BLOB reference stands for a column that is not a BLOB"));
                    short notNull = 0;
                    std::memcpy(inBuf.data() + inMeta->getNullOffset(&st, unsigned(i)), &notNull, sizeof notNull);
                    Query::writeBlob(m_tr, bytes, inBuf.data() + inMeta->getOffset(&st, unsigned(i)));
                }
            }
            if (type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd) {
                rs = stmt->openCursor(&st, m_tr.handle(), inMeta, inBuf.empty() ? nullptr : inBuf.data(), nullptr, 0);
                rs->close(&st);
                rs = nullptr;
            } else {
                stmt->execute(&st, m_tr.handle(), inMeta, inBuf.empty() ? nullptr : inBuf.data(), nullptr, nullptr);
            }
            if (type == isc_info_sql_stmt_ddl && m_autoDdl) {
                stmt->release();
                stmt = nullptr;
                m_tr.commit();
            }
        });
    } catch (...) {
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
