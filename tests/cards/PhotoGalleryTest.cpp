// The photo viewer: which photos it walks, its caption and buttons, and its ways in.
#include "support/TestPictures.h"
#include "support/TestDatabase.h"

#include "cards/CardData.h"
#include "cards/Cards.h"
#include "cards/PhotoGallery.h"
#include "core/base/ErrorLog.h"
#include "core/data/Data.h"
#include "core/data/Pictures.h"
#include "core/ui/FormManager.h"
#include "editing/base/EditingServices.h"
#include "firebird/RowWriter.h"
#include "firebird/Transaction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using dvtest::SolidJpeg;

// Runs the step on the viewer once it shows modally; the step closes it.
void whenGalleryShows(std::function<void(TfmShowPhotoGallery*)> step) {
    // The timer has qApp as its parent, so it outlives this call. It is started before the
    // blocking show call, and its 10 ms ticks are then handled by the event loop the modal viewer
    // runs.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step] {
        // Until the viewer is shown modally, activeModalWidget is not the viewer, so earlier ticks
        // do nothing.
        if (auto* w = qobject_cast<TfmShowPhotoGallery*>(QApplication::activeModalWidget())) {
            // The timer is stopped before the step runs, so the step runs only once even if it
            // processes events. deleteLater frees the timer once control is back in the event
            // loop.
            timer->stop();
            timer->deleteLater();
            step(w);
        }
    });
    timer->start(10);
}

// The event is sent synchronously. The tests depend on Escape closing the modal viewer, which lets
// the show call return.
void pressEscape(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class PhotoGalleryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Error reports go into the per-test temporary folder; TearDown resets the folder to
        // empty.
        SetErrorLogFolder(dir.path());
        dm.setConnectParams(tdb.params());
        ASSERT_TRUE(dm.OpenDatabase());
        // All rows are inserted in one transaction and committed at the end of SetUp, so the
        // viewer reads them through dm.DBTransaction.
        fb::Transaction tr(dm.Database);
        // Photos, a plan and a private photo, stored out of their order.
        const struct {
            qint64 id;
            int kind;
            int npp;
        } photos[] = {{1020000903, 2, 1}, {1020000902, 1, 2}, {1020000901, 1, 1}, {1020000904, 4, 1}};
        for (const auto& p : photos)
            fb::insertRow(tr, QStringLiteral("OBJECT_PHOTO"),
                          {{"ID", p.id},
                           {"DATA_CLASS", 3},
                           {"OBJECT_ID", kFlat},
                           {"NPP", p.npp},
                           {"PHOTO_TYPE", p.kind},
                           {"PHOTO_VIEW", SolidJpeg(1200, 800, Qt::darkCyan)}});
        // These two advert photos are read only by ShowOwnPhotoGallery, not by the object-photo
        // viewer.
        for (qint64 id : {1020000911, 1020000912})
            fb::insertRow(tr, QStringLiteral("OWN_PHOTO"),
                          {{"ID", id},
                           {"OWN_ID", kAdvert},
                           {"PHOTO_TYPE", 1},
                           {"PHOTO_VIEW", SolidJpeg(300, 200, Qt::red)}});
        tr.commit();
    }
    void TearDown() override {
        // Clears the card document makers that RegisterCards fills in the second test, so
        // registrations do not carry into later tests.
        SetCardDocumentMakers({});
        SetErrorLogFolder(QString());
    }

    // What the viewer shows: its caption and which buttons are enabled.
    static QString state(TfmShowPhotoGallery* g) {
        // For example, on the last photo of three only the prior button is enabled, giving the
        // caption followed by "<-". On the first photo it gives "->", and in the middle "<>".
        return QStringLiteral("%1 %2%3").arg(g->windowTitle(), g->btPrior->isEnabled() ? "<" : "-",
                                             g->btNext->isEnabled() ? ">" : "-");
    }

    static constexpr qint64 kFlat = 1020000108;
    static constexpr qint64 kAdvert = 1020000500;
    QTemporaryDir dir;
    dvtest::TempDatabase tdb{{dvtest::demoDir()}};
    TDM dm;
    TScopedFormFactories scopedFormFactories;
    TScopedEditingServices scopedEditingServices;
};

TEST_F(PhotoGalleryTest, WalksTheKindsTheCardShowsFromThePhotoItOpensOn) {
    QStringList seen;
    whenGalleryShows([&](TfmShowPhotoGallery* g) {
        seen << state(g);
        // The viewer opens on the photo id passed to the show call, not on the first in order.
        EXPECT_EQ(g->PhotoId(), 1020000903);
        // A picture larger than its place is shrunk into it.
        const QSize shown = g->Image->pixmap().size();
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_LE(shown.width(), g->Image->width());
        EXPECT_LE(shown.height(), g->Image->height());
        // A screenshot is saved only when this environment variable names a folder.
        if (const QString shots = qEnvironmentVariable("DV_SCREENSHOT_DIR"); !shots.isEmpty())
            g->grab().save(shots + QStringLiteral("/gallery.png"));
        // Two prior clicks walk 903 → 902 → 901. On 901, the first photo, the prior button turns
        // off.
        g->btPrior->click();
        seen << state(g) + QString::number(g->PhotoId());
        g->btPrior->click();
        seen << state(g) + QString::number(g->PhotoId());
        pressEscape(g);
    });
    // The private photo (kind 4) is not among the kinds the card shows.
    ShowObjectPhotoGallery(nullptr, DC_FLAT, dm.DBTransaction, 1020000903, kFlat, QStringLiteral("1,2"));
    // Positions are 3, 2 and 1 of 3, so the kind-4 photo is left out of the count as well as the
    // walk.
    EXPECT_EQ(seen, (QStringList{"Изображение 3 из 3 <-", "Изображение 2 из 3 <>1020000902",
                                 "Изображение 1 из 3 ->1020000901"}));
}

TEST_F(PhotoGalleryTest, TheEditorsViewerShowsEveryKindAndAdvertsHaveTheirOwn) {
    // RegisterCards is what fills the editing-services hook that the next assertion checks.
    RegisterCards();
    ASSERT_TRUE(EditingServices().ShowObjectPhotoGallery);
    QStringList seen;
    whenGalleryShows([&](TfmShowPhotoGallery* g) {
        seen << state(g);
        pressEscape(g);
    });
    // With no kinds argument all four photos are walked. The viewer opens on 904, which comes
    // fourth after the kind-1 and kind-2 photos.
    EditingServices().ShowObjectPhotoGallery(nullptr, DC_FLAT, dm.DBTransaction, 1020000904, kFlat);
    whenGalleryShows([&](TfmShowPhotoGallery* g) {
        seen << state(g);
        pressEscape(g);
    });
    // The advert's own photos form a separate set of two, and 911 is the first of them.
    ShowOwnPhotoGallery(nullptr, DC_OWN_FLAT, dm.DBTransaction, 1020000911, kAdvert);
    // A photo that is gone: the viewer starts on the first.
    whenGalleryShows([&](TfmShowPhotoGallery* g) {
        seen << state(g);
        pressEscape(g);
    });
    // No photo has id 42, so the caption shows 1 of 4 with only the next button enabled.
    ShowObjectPhotoGallery(nullptr, DC_FLAT, dm.DBTransaction, 42, kFlat);
    EXPECT_EQ(seen, (QStringList{"Изображение 4 из 4 <-", "Изображение 1 из 2 ->", "Изображение 1 из 4 ->"}));
}

} // namespace
