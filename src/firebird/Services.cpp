#include "Services.h"

#include "Client.h"
#include "Database.h"
#include "Error.h"

#include "platform/TerminationSignals.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Firebird;

namespace fb {
using namespace Internal;

bool Internal::readServiceLines(const unsigned char* buf, std::size_t size, const ServiceLineHandler& onLine) {
    const unsigned char* p = buf;
    const unsigned char* end = buf + size;
    bool more = false;
    while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        if (item == isc_info_svc_line) {
            // The length comes from the engine; a line running past the answer is a
            // broken answer, never a reason to read beyond it.
            if (end - p < 2)
                throw Error(QStringLiteral("The service's answer ends inside a line length"));
            const auto len = std::size_t(isc_portable_integer(p, 2));
            p += 2;
            if (len > std::size_t(end - p))
                throw Error(QStringLiteral("The service's line is longer than its answer"));
            if (len > 0) {
                if (onLine)
                    onLine(QString::fromUtf8(reinterpret_cast<const char*>(p), qsizetype(len)));
                more = true;
            }
            p += len;
        } else if (item == isc_info_truncated || item == isc_info_data_not_ready || item == isc_info_svc_timeout) {
            return true;
        } else {
            break;
        }
    }
    return more;
}

namespace {

class ServiceRun {
public:
    explicit ServiceRun(const ServiceParams& sp) {
        guard([&] {
            spb = util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
            spb->insertString(&st, isc_spb_user_name, utf8(sp.user).constData());
            if (!sp.password.isEmpty())
                spb->insertString(&st, isc_spb_password, utf8(sp.password).constData());
            prov = master()->getDispatcher();
            const QString mgr = sp.server.isEmpty() ? QStringLiteral("service_mgr") : sp.server + u":service_mgr"_qs;
            svc = prov->attachServiceManager(&st, utf8(mgr).constData(), spb->getBufferLength(&st), spb->getBuffer(&st));
        });
        platform::TerminationSignals::TakeBack();
    }
    ~ServiceRun() {
        if (svc) {
            try {
                svc->detach(&st);
            } catch (...) {
                svc->release();
            }
        }
        if (start)
            start->dispose();
        if (spb)
            spb->dispose();
        if (prov)
            prov->release();
    }

    IXpbBuilder* startBuilder() {
        guard([&] { start = util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0); });
        return start;
    }

    // Starts the action and reads its output to the end. The engine reports a failed
    // run through the query's status; gbak's own "ERROR:" lines are checked as well.
    // A run that stops early (a backup cut short, for one) ends without its closing
    // line and without an error status, so the closing line is required (when the
    // action has one).
    void runAndRead(const ServiceLineHandler& onLine, const QString& closingLine) {
        QStringList errors;
        bool closed = false;
        guard([&] {
            svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
            const unsigned char items[] = {isc_info_svc_line};
            unsigned char buf[16384];
            bool more = true;
            while (more) {
                svc->query(&st, 0, nullptr, sizeof items, items, sizeof buf, buf);
                more = readServiceLines(buf, sizeof buf, [&](const QString& line) {
                    if (line.contains(QStringLiteral("ERROR:")))
                        errors << line;
                    if (line.contains(closingLine))
                        closed = true;
                    if (onLine)
                        onLine(line);
                });
            }
        });
        if (!errors.isEmpty())
            throw Error(errors.join(u'\n'));
        if (!closed && !closingLine.isEmpty())
            throw Error(QStringLiteral("The service stopped before the end of its work"));
    }

    Status st;
    IProvider* prov = nullptr;
    IService* svc = nullptr;
    IXpbBuilder* spb = nullptr;
    IXpbBuilder* start = nullptr;
};

} // namespace

void backupDatabase(const ServiceParams& sp, const QString& database, const QString& backupFile,
                    const ServiceLineHandler& onLine) {
    ServiceRun run(sp);
    IXpbBuilder* b = run.startBuilder();
    guard([&] {
        b->insertTag(&run.st, isc_action_svc_backup);
        b->insertString(&run.st, isc_spb_dbname, utf8(database).constData());
        b->insertString(&run.st, isc_spb_bkp_file, utf8(backupFile).constData());
        b->insertTag(&run.st, isc_spb_verbose);
    });
    run.runAndRead(onLine, QStringLiteral("closing file, committing, and finishing"));
}

void restoreDatabase(const ServiceParams& sp, const QString& backupFile, const QString& database, bool replace,
                     const ServiceLineHandler& onLine) {
    ServiceRun run(sp);
    IXpbBuilder* b = run.startBuilder();
    guard([&] {
        b->insertTag(&run.st, isc_action_svc_restore);
        b->insertString(&run.st, isc_spb_bkp_file, utf8(backupFile).constData());
        b->insertString(&run.st, isc_spb_dbname, utf8(database).constData());
        b->insertInt(&run.st, isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
        b->insertTag(&run.st, isc_spb_verbose);
    });
    run.runAndRead(onLine, QStringLiteral("finishing, closing, and going home"));
}

void validateDatabase(const ServiceParams& sp, const QString& database) {
    ServiceRun run(sp);
    IXpbBuilder* b = run.startBuilder();
    guard([&] {
        b->insertTag(&run.st, isc_action_svc_repair);
        b->insertString(&run.st, isc_spb_dbname, utf8(database).constData());
        b->insertInt(&run.st, isc_spb_options, isc_spb_rpr_validate_db | isc_spb_rpr_full);
    });
    // The errors found come back as the run's status ("Summary of validation errors").
    run.runAndRead({}, {});
}

void restoreDatabaseOver(const ServiceParams& sp, const QString& backupFile, const QString& database,
                         const ServiceLineHandler& onLine) {
    // The engine leaves a half-restored database behind, hence the trial beside it: the
    // database is touched only once the backup has proven whole there. A local file then
    // takes the database's place in one step. A server's files are out of reach and its
    // service manager moves none, so there the proven backup is restored once more to the
    // database's name; should that fail, the whole copy beside it is kept and named.
    const QString beside = database + QStringLiteral(".restoring");
    const bool local = sp.server.isEmpty();
    auto removeBeside = [&] {
        if (local) {
            QFile::remove(beside);
            return;
        }
        try {
            Database db;
            db.attach(ConnectParams{sp.server + u':' + beside, sp.user, sp.password, {}});
            db.drop();
        } catch (const std::exception&) {
            // A restore that failed early left nothing there.
        }
    };
    try {
        restoreDatabase(sp, backupFile, beside, true, onLine);
    } catch (...) {
        removeBeside();
        throw;
    }
    if (local) {
        if (std::rename(QFile::encodeName(beside).constData(), QFile::encodeName(database).constData()) != 0) {
            const QString text = QString::fromLocal8Bit(std::strerror(errno));
            removeBeside();
            throw Error(QStringLiteral("Cannot replace file ") + database + QStringLiteral(": ") + text);
        }
        return;
    }
    try {
        restoreDatabase(sp, backupFile, database, true, onLine);
    } catch (const Error& e) {
        throw Error(QStringLiteral("The database %1 was not replaced by the restored backup: %2\n"
                                   "The backup restored whole is kept on the server as %3")
                        .arg(database, e.message(), beside),
                    e.sqlCode(), e.gdsCode());
    }
    removeBeside();
}

} // namespace fb
