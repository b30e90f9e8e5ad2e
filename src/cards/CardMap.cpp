/*
 * Fetches and writes a record's static map picture. A TCardMapObject names its picture file after
 * the data class and record id in the temporary folder. Load either fetches it at once or, in a
 * photo strip, hands the request to a TMapLoaderThread whose Loaded signal comes back queued to
 * PictureLoaded. Word and HTML output read that same file, so a document built after the screen
 * card can reuse the fetched picture.
 */
#include "cards/CardMap.h"

#include "cards/CardDocumentWord.h"
#include "core/base/DataClasses.h"
#include "core/base/ErrorLog.h"
#include "core/data/Pictures.h"
#include "core/data/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Counts loaders constructed and not yet destroyed; Running reads it.
std::atomic<int> TMapLoaderThread::s_running{0};

TMapLoaderThread::TMapLoaderThread(QString fileName, int mode, QString geoText, QString address, int width,
                                   int height, int zoom, TMapServices services)
    : m_fileName(std::move(fileName)), m_mode(mode), m_geoText(std::move(geoText)), m_address(std::move(address)),
      m_width(width), m_height(height), m_zoom(zoom), m_services(std::move(services)) {
    ++s_running;
    // The map services poll this flag, so setting it cuts the request in progress.
    m_services.IsCancelled = [this] { return m_cancelled.load(); };
    // The thread frees itself once run returns, so no other object owns or deletes a loader.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_cancelled = true;
            wait();
        });
}

TMapLoaderThread::~TMapLoaderThread() {
    --s_running;
}

int TMapLoaderThread::Running() {
    return s_running;
}

void TMapLoaderThread::run() {
    QString error;
    bool saved = false;
    try {
        // Height is passed before width, giving the same 450, 600 order as the synchronous call in
        // TCardMapObject::Load.
        saved = LoadStaticMapImage(m_fileName, m_mode, m_geoText, m_services, m_zoom, m_height, m_width, m_address,
                                   &error);
    } catch (const std::exception& e) {
        // An exception from loading becomes the error text, with the map key masked before it can
        // reach the log.
        error = MaskMapApiKey(QString::fromUtf8(e.what()));
    }
    emit Loaded(saved, error);
}

QString MapPictureFolder() {
    return ProgramSettings().ProgramFolder + QStringLiteral("Temp/");
}

TCardMapObject::TCardMapObject(::DataClass dataClass, int zoom, const QString& address, const QString& geoText,
                               int mode, qint64 objectId)
    : Mode(mode), GeoText(geoText), Zoom(zoom), Address(address) {
    DataClass = dataClass;
    ObjectId = objectId;
    FileName = MapPictureFolder() + DataClassToShortCode(dataClass) + u'_' + QString::number(objectId) +
               QStringLiteral("_map.png");
}

// m_link goes with the item: a loader still running finishes on its own, and its end reaches
// nothing.
TCardMapObject::~TCardMapObject() = default;

void TCardMapObject::Load() {
    if (SkipLoad)
        return;
    // The folder is made first because the picture file is written straight into it.
    QDir().mkpath(QFileInfo(FileName).absolutePath());
    const TMapServices services = TMapServices::FromProgramSettings();
    if (InStrip) {
        auto* loader = new TMapLoaderThread(FileName, Mode, GeoText, Address, 600, 450, Zoom, services);
        // The connection's receiver is m_link rather than the item, so destroying the item, and
        // with it m_link, drops a queued Loaded instead of calling into a freed item.
        m_link = std::make_unique<QObject>();
        QObject::connect(loader, &TMapLoaderThread::Loaded, m_link.get(),
                         [this](bool saved, const QString& error) { PictureLoaded(saved, error); },
                         Qt::QueuedConnection);
        loader->start();
        return;
    }
    QString error;
    // The synchronous path fetches at 450 by 600, as the strip loader does; OnPictureReady is
    // called here even when no picture was saved.
    IsEmpty = !LoadStaticMapImage(FileName, Mode, GeoText, services, Zoom, 450, 600, Address, &error);
    if (!error.isEmpty())
        WriteErrorLog(error);
    if (OnPictureReady)
        OnPictureReady(this);
}

void TCardMapObject::PictureLoaded(bool, const QString& error) {
    m_link.reset();
    if (!error.isEmpty())
        WriteErrorLog(error);
    // Emptiness is judged by the file on disk rather than by the saved flag, so a picture left
    // from an earlier load still counts; OnPictureReady runs only when a file exists.
    IsEmpty = !QFile::exists(FileName);
    if (!IsEmpty && OnPictureReady)
        OnPictureReady(this);
}

void TCardMapObject::WriteWord(TCardWordWriter& writer) {
    QFile file(FileName);
    // Without a readable file nothing is written, and the document simply has no map.
    if (!file.open(QIODevice::ReadOnly))
        return;
    docx::TRun run;
    if (!TCardWordWriter::Picture(file.readAll(), 600, 450, run))
        return;
    docx::TTable table;
    table.ColumnWidths = TCardWordWriter::ColumnWidths(1);
    table.Rows.push_back(docx::TRow{{docx::TCell{{docx::TParagraph{{std::move(run)}}}, 1}}});
    writer.AddTable(std::move(table));
}

QString TCardMapObject::WriteHtml(const QString&) {
    if (!QFile::exists(FileName))
        return {};
    int width = 0, height = 0;
    GetPictureSize(FileName, width, height);
    // The picture's own size is fitted into 500 by 400 keeping its proportions.
    FitSizeProportional(width, height, 500, 400);
    return QStringLiteral("<td colspan=2 align=\"center\">\r\n") +
           QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
               .arg(QFileInfo(FileName).absoluteFilePath().toHtmlEscaped())
               .arg(width)
               .arg(height) +
           QStringLiteral("\r\n</td>");
}
