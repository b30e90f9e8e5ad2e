#pragma once

#include "cards/CardData.h"
#include "cards/maps/StaticMap.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// Fetches one static map picture into its file on a thread of its own, touching no database
// and no window, and frees itself when done; Loaded reaches the main thread queued. When the
// program ends first, its request is cut and the program waits for it.
class TMapLoaderThread : public QThread {
    Q_OBJECT
public:
    TMapLoaderThread(QString fileName, int mode, QString geoText, QString address, int width, int height, int zoom,
                     TMapServices services);
    ~TMapLoaderThread() override;

    // Loaders not yet ended (tests wait for them).
    static int Running();

signals:
    // Whether a picture was saved, and the failure when there was one.
    void Loaded(bool saved, const QString& error);

protected:
    void run() override;

private:
    QString m_fileName;
    int m_mode;
    QString m_geoText;
    QString m_address;
    int m_width;
    int m_height;
    int m_zoom;
    TMapServices m_services;
    std::atomic<bool> m_cancelled{false};
    static std::atomic<int> s_running;
};

// The map picture of a record's location: not drawn in the card tree; shown first in a photo
// strip and written into the documents.
class TCardMapObject : public TCardItemObject {
public:
    TCardMapObject(::DataClass dataClass, int zoom, const QString& address, const QString& geoText, int mode,
                   qint64 objectId);
    ~TCardMapObject() override;

    int Mode = 1;
    QString GeoText;
    int Zoom = 0;
    QString Address;
    // The temporary folder + the data class's short code + "_" + id + "_map.png".
    QString FileName;
    bool InStrip = false;
    // Documents read the file the card on screen fetched.
    bool SkipLoad = false;
    std::function<void(TCardMapObject*)> OnPictureReady;

    // In a strip the picture is fetched on a loader thread, else at once.
    void Load() override;
    // The loader's end, in the main thread.
    void PictureLoaded(bool saved, const QString& error);
    bool Loading() const { return m_link != nullptr; }

    int MeasureHeight(QTreeView*, const QStyleOptionViewItem&, const QModelIndex&) override { return 0; }
    void Paint(QTreeView*, QPainter*, const QRect&, int, const QModelIndex&) override {}
    // One cell holding the picture within 600 by 450.
    void WriteWord(TCardWordWriter& writer) override;
    // The picture within 500 by 400, from its place in the temporary folder.
    QString WriteHtml(const QString& folder) override;

private:
    // The receiver of the loader's end; freed with the item, which cuts the link.
    std::unique_ptr<QObject> m_link;
};

// The folder of the map pictures: the program's temporary folder.
QString MapPictureFolder();
