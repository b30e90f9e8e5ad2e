// 20 photos of 3000 x 2000 stored through the object photo list (decode with EXIF, Lanczos3 to
// the four boxes, the agency's watermark on the view, JPEG at 80, INSERT), against the bare path
// (decode, QImage::scaled smooth to the four boxes, JPEG at 80, the same INSERT): best of three,
// wall clock and processor time (the embedded engine runs in this process).
//
//   bench_photo [DATABASE]
#include "core/base/DataClasses.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "editing/details/ObjectPhoto.h"

#include "firebird/Database.h"
#include "firebird/Query.h"
#include "firebird/SchemaBuilder.h"
#include "firebird/Transaction.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {

// Each of the twenty photos is this size, which is the fixed 3000 x 2000 the header reports.
constexpr int kPhotos = 20;
constexpr int kRounds = 3;
constexpr qint64 kObjectId = 1020000108;

// Reads the processor time of the whole process, all its threads included, so work done by the
// embedded engine counts too; tv_sec 2 and tv_nsec 500 000 000 give 2500 ms.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

struct Time {
    double wall = 1e18;
    double cpu = 1e18;
};

// Runs the work kRounds times and keeps the least wall time and the least processor time
// separately, so the two minima may come from different rounds; an exception from run leaves at
// once and reaches main's handler.
Time best(const std::function<void()>& run) {
    Time t;
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer wall;
        const double cpu = cpuMs();
        wall.start();
        run();
        t.wall = std::min(t.wall, wall.nsecsElapsed() / 1e6);
        t.cpu = std::min(t.cpu, cpuMs() - cpu);
    }
    return t;
}

// A photo-like picture: gradients and shapes, so that the JPEG codec has real work.
QStringList makePhotos(const QString& folder) {
    QStringList files;
    for (int i = 0; i < kPhotos; ++i) {
        // Hue steps of 37 degrees wrap at 360, so photo 10 gets a gradient from hue 10 to hue 160,
        // and every photo has other colours.
        QImage picture(3000, 2000, QImage::Format_RGB32);
        QPainter p(&picture);
        QLinearGradient g(0, 0, 3000, 2000);
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 120, 230));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 150) % 360, 200, 60));
        p.fillRect(picture.rect(), g);
        for (int k = 0; k < 60; ++k) {
            p.setBrush(QColor::fromHsv((k * 53 + i) % 360, 180, 90 + (k * 7) % 160));
            // The modulo folds each centre into the picture: for k = 5 and i = 2 it is (5147 %
            // 3000, 3207 % 2000) = (2147, 1207); the radii grow with k up to 217 by 148 at k = 59.
            p.drawEllipse(QPoint((k * 977 + i * 131) % 3000, (k * 613 + i * 71) % 2000), 40 + k * 3,
                          30 + k * 2);
        }
        // The painter must end before the save, so that all the drawing is in the written picture.
        p.end();
        const QString file = QDir(folder).filePath(QStringLiteral("photo%1.jpg").arg(i));
        picture.save(file, "JPEG", 90);
        files << file;
    }
    return files;
}

// The list with ids of its own: the id procedure is not what is measured.
class BenchPhotoList : public TObjectPhotoList {
public:
    using TObjectPhotoList::TObjectPhotoList;
    // Ids count up from 1 within each list, and each round builds a new list and rolls back its
    // rows, so the same ids come again without clashing.
    qint64 NewId() override { return ++nextId; }
    qint64 nextId = 0;
};

QByteArray jpeg(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 80);
    return bytes;
}

void storeBare(fb::Transaction& tr, const QStringList& files) {
    // Each box's name is bound as a parameter name below, so the names must match the statement's
    // :PHOTO_* parameters.
    const TPhotoParams boxes = GetPhotoParams(DC_FLAT);
    fb::Query q(tr, QStringLiteral(
                        "INSERT INTO OBJECT_PHOTO (ID, DATA_CLASS, OBJECT_ID, NPP, PHOTO_TYPE, PHOTO_LIST, "
                        "PHOTO_THUMB, PHOTO_CARD, PHOTO_VIEW, EDIT_DT, LOCAL_CHANGE_TYPE) VALUES (:ID, 3, "
                        "1020000108, :NPP, 1, :PHOTO_LIST, :PHOTO_THUMB, :PHOTO_CARD, :PHOTO_VIEW, "
                        ":EDIT_DT, 1)"));
    // n runs from 1 to kPhotos, giving ids 5001 to 5020 and NPP 1 to 20, repeated each round after
    // the rollback; the literal object id equals kObjectId.
    int n = 0;
    for (const QString& file : files) {
        const QImage picture(file);
        ++n;
        q.setParam(QStringLiteral("ID"), 5000 + n);
        q.setParam(QStringLiteral("NPP"), n);
        q.setParam(QStringLiteral("EDIT_DT"), QDateTime::currentDateTime());
        // KeepAspectRatio fits the picture inside the box: a 3000 x 2000 photo in a 400 x 300 box
        // scales by min(400/3000, 300/2000) to 400 x 267.
        for (const TPhotoParam& b : boxes)
            q.setParam(b.name, jpeg(picture.scaled(b.width, b.height, Qt::KeepAspectRatio,
                                                   Qt::SmoothTransformation)));
        q.execute();
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        QTemporaryDir temp;
        QString path =
            argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.filePath(QStringLiteral("photo.fdb"));
        const QDir root(QStringLiteral(DV_SOURCE_ROOT_DEFAULT));
        // An existing DATABASE is reused as it is; only a missing one is built from the schema
        // scripts.
        if (!QFileInfo::exists(path)) {
            std::printf("making %s ...\n", qPrintable(path));
            fb::createDatabaseFromScripts(path, {root.filePath(QStringLiteral("db/schema"))});
        }
        fb::Database db;
        fb::ConnectParams p;
        p.database = path;
        db.attach(p);
        const QStringList files = makePhotos(temp.path());

        TAgencySettings& agency = AgencySettings();
        agency.UseWatermark = true;
        agency.Watermark = QImage(200, 100, QImage::Format_ARGB32);
        agency.Watermark.fill(qRgba(255, 255, 255, 200));

        TDrawGrid grid;
        grid.resize(400, 200);
        const Time ours = best([&] {
            fb::Transaction tr(db);
            BenchPhotoList list(nullptr, 1, kObjectId, DC_FLAT, &grid, tr);
            list.AgencyId = 1;
            list.AgentId = 102;
            list.chooseFiles = [&](QWidget*) { return files; };
            list.AddImages();
            // A round that stored fewer rows or flagged an error throws out of best, and the
            // program ends with exit code 1 rather than report a time.
            if (list.Count() != kPhotos || list.HasError)
                throw std::runtime_error("the list did not store every photo");
            // Rolling back leaves the table as it was, so every round of both paths inserts into
            // the same starting state.
            tr.rollback();
        });
        const Time bare = best([&] {
            fb::Transaction tr(db);
            storeBare(tr, files);
            tr.rollback();
        });
        std::printf("%d photos of 3000 x 2000; best of %d; ms\n", kPhotos, kRounds);
        std::printf("%-10s %10s %10s\n", "", "wall", "cpu");
        std::printf("%-10s %10.0f %10.0f\n", "ours", ours.wall, ours.cpu);
        std::printf("%-10s %10.0f %10.0f\n", "bare", bare.wall, bare.cpu);
        std::printf("ratio      %10.2f %10.2f\n", ours.wall / bare.wall, ours.cpu / bare.cpu);
        // Fields are the name, ours and bare wall time, the ratio of processor time, then the
        // fixed goal.
        std::printf("table|photos stored, 20 of 3000 x 2000 (ms)|%.0f|%.0f|%.2f|1.5\n", ours.wall, bare.wall,
                    ours.cpu / bare.cpu);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_photo: %s\n", e.what());
        return 1;
    }
    return 0;
}
