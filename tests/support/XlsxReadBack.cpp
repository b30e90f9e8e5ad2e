/*
 * Runs a Python dump script on a written office file and parses its standard output as one JSON
 * object. readXlsx and readDocx differ only in the script they pass.
 */
#include "support/XlsxReadBack.h"

#include <QJsonDocument>
#include <QProcess>

namespace dvtest {

namespace {

QJsonObject dump(const QString& script, const QString& path, QString* error) {
    QProcess reader;
    reader.start(QStringLiteral(DV_PYTHON3), {script, path});
    const bool finished = reader.waitForFinished(60000);
    const QByteArray out = reader.readAllStandardOutput();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(out, &parse);
    // A run past 60 seconds, a nonzero exit code or output that is not a JSON object all count as
    // failure. The result is then empty, and error gets standard error, the process error and the
    // parse error joined.
    if (!finished || reader.exitCode() != 0 || !doc.isObject()) {
        if (error)
            *error = QString::fromUtf8(reader.readAllStandardError()) + reader.errorString() + parse.errorString();
        return {};
    }
    return doc.object();
}

} // namespace

QJsonObject readXlsx(const QString& path, QString* error) {
    return dump(QStringLiteral(DV_XLSX_DUMP), path, error);
}

QJsonObject readDocx(const QString& path, QString* error) {
    return dump(QStringLiteral(DV_DOCX_DUMP), path, error);
}

} // namespace dvtest
