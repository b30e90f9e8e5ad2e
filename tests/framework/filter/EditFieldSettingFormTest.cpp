/*
 * Drives the column-setting dialog that EditColumnSetting opens for class 1, field 7. SetUp seeds
 * one catalogue row and the user's settings row, which has caption, width 100 and colours -1. It
 * also installs a message-box answerer that records each box and answers Ok. run() schedules the
 * test's actions on a zero timer, so they execute inside the dialog's modal loop. It then returns
 * whether the dialog was accepted. row() commits tr and reads the stored row in a fresh
 * transaction, so each test compares what was actually written.
 */
#include "support/Printers.h"
#include "support/TestDatabase.h"

#include "core/base/ErrorLog.h"
#include "core/data/CurrentUser.h"
#include "firebird/Query.h"
#include "firebird/Transaction.h"
#include "framework/edit/EditWidgets.h"
#include "framework/filter/EditFieldSettingForm.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One catalogue column with the user's row, its colours the default ones.
class EditFieldSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetErrorLogFolder(logDir.path());
        CurrentUser().Id = 101;
        tdb.db().executeImmediate(QStringLiteral(
            "INSERT INTO REFERENCE_VIEW_FIELD (ID, DATA_CLASS, FIELD_NAME, CAPTION, NPP, DATA_SUB_CLASSES, "
            "APP_CODES, TO_VIEW, TO_EXCEL) VALUES (7, 1, 'PRICE', 'Цена', 1, '|1|', NULL, 1, 0)"));
        tdb.db().executeImmediate(QStringLiteral(
            "INSERT INTO VIEW_FIELD_SETTINGS (DBUSER_ID, DATA_CLASS, FIELD_ID, CAPTION, WIDTH, BG_COLOR, FG_COLOR) "
            "VALUES (101, 1, 7, 'Цена, руб.', 100, -1, -1)"));
        // Every box is recorded, so a test can check both that none appeared and what a refusal
        // said.
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        SetMessageBoxAnswerer({});
        CurrentUser().Id = 0;
        SetErrorLogFolder(QString());
    }

    // Runs the dialog with the user's actions done once it shows; its result.
    bool run(const std::function<void(TfmEditFieldSetting*)>& act) {
        // The timer fires only once an event loop runs, which is inside the dialog's modal loop,
        // so the active modal widget is the dialog.
        QTimer::singleShot(0, [act] {
            auto* dialog = qobject_cast<TfmEditFieldSetting*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "the dialog did not show";
                return;
            }
            act(dialog);
            // If the actions left the dialog open, rejecting it ends the modal loop, so run()
            // returns instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        return EditColumnSetting(nullptr, tr, 1, 7);
    }
    static void click(TfmEditFieldSetting* d, const char* name) {
        // Finds the child by object name; a wrong name gives null to mouseClick.
        QTest::mouseClick(d->findChild<QWidget*>(QLatin1String(name)), Qt::LeftButton);
    }
    // Clicks a swatch and picks the colour in the colour dialog.
    static void pick(TfmEditFieldSetting* d, const char* swatch, const QColor& color) {
        // Scheduled before the click because the click opens the colour dialog modally, and this
        // timer then runs inside that dialog's loop.
        QTimer::singleShot(0, [d, color] {
            d->ColorDialog->setCurrentColor(color);
            d->ColorDialog->accept();
        });
        click(d, swatch);
    }

    // The stored row as the other transactions see it once the caller committed.
    QVariantList row() {
        // Commits what the dialog wrote through tr, so the fresh transaction below can see it.
        if (tr.isActive())
            tr.commit();
        fb::Transaction t(tdb.db());
        fb::Query q(t, QStringLiteral("SELECT CAPTION, WIDTH, BG_COLOR, FG_COLOR FROM VIEW_FIELD_SETTINGS "
                                      "WHERE DBUSER_ID=101 AND DATA_CLASS=1 AND FIELD_ID=7"));
        q.open();
        // No settings row gives an empty list, which compares unequal to any expected row.
        if (!q.next())
            return {};
        return {q.value(QStringLiteral("CAPTION")), q.value(QStringLiteral("WIDTH")),
                q.value(QStringLiteral("BG_COLOR")), q.value(QStringLiteral("FG_COLOR"))};
    }

    QTemporaryDir logDir;
    dvtest::TempDatabase tdb;
    fb::Transaction tr{tdb.db()};
    std::vector<MessageBoxRequest> boxes;
};

TEST_F(EditFieldSettingTest, ShowsTheColumnAndTheSystemColoursForDefaultOnes) {
    run([](TfmEditFieldSetting* d) {
        EXPECT_EQ(d->windowTitle(), "Настройка отображения колонки");
        EXPECT_EQ(d->findChild<QLabel*>("laField")->text(), "Цена");
        EXPECT_EQ(d->findChild<QLineEdit*>("edCaption")->text(), "Цена, руб.");
        EXPECT_EQ(d->findChild<TSpinEdit*>("edWidth")->Value(), 100);
        const QImage bg = d->findChild<QLabel*>("imBGColor")->pixmap().toImage();
        const QImage fg = d->findChild<QLabel*>("imFGColor")->pixmap().toImage();
        // Pixel (1,1) lies inside each swatch; colours stored as -1 are shown as the palette's
        // Base and Text colours.
        EXPECT_EQ(QColor(bg.pixel(1, 1)), d->palette().color(QPalette::Base));
        EXPECT_EQ(QColor(fg.pixel(1, 1)), d->palette().color(QPalette::Text));
    });
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditFieldSettingTest, ChangingOnlyTheCaptionKeepsBothDefaultColours) {
    EXPECT_TRUE(run([](TfmEditFieldSetting* d) {
        d->findChild<QLineEdit*>("edCaption")->setText(QStringLiteral("Стоимость"));
        click(d, "btOK");
    }));
    EXPECT_EQ(row(), (QVariantList{"Стоимость", 100, -1, -1}));
}

TEST_F(EditFieldSettingTest, ChangingOnlyTheTextColourWritesOnlyIt) {
    bool shown = false;
    EXPECT_TRUE(run([&shown](TfmEditFieldSetting* d) {
        pick(d, "imFGColor", QColor(0x12, 0x34, 0x56));
        const QImage fg = d->findChild<QLabel*>("imFGColor")->pixmap().toImage();
        shown = QColor(fg.pixel(1, 1)) == QColor(0x12, 0x34, 0x56) &&
                d->findChild<QLabel*>("laExample")->palette().color(QPalette::WindowText) == QColor(0x12, 0x34, 0x56);
        click(d, "btOK");
    }));
    EXPECT_TRUE(shown);
    // The text colour is stored with red in the lowest byte. For example, QColor(0x12,0x34,0x56)
    // becomes 0x563412, and the background stays -1.
    EXPECT_EQ(row(), (QVariantList{"Цена, руб.", 100, -1, 0x563412}));
}

TEST_F(EditFieldSettingTest, AColourDialogClosedWithCancelChangesNothing) {
    EXPECT_TRUE(run([](TfmEditFieldSetting* d) {
        // Queued before the click so that it rejects the colour dialog that the click opens.
        QTimer::singleShot(0, [d] { d->ColorDialog->reject(); });
        click(d, "imBGColor");
        click(d, "btOK");
    }));
    EXPECT_EQ(row(), (QVariantList{"Цена, руб.", 100, -1, -1}));
}

TEST_F(EditFieldSettingTest, AnEmptyCaptionIsRefusedNamingTheField) {
    EXPECT_FALSE(run([](TfmEditFieldSetting* d) {
        d->findChild<QLineEdit*>("edCaption")->clear();
        click(d, "btOK");
        // A refused OK leaves the dialog open, so run()'s timer rejects it and run() returns
        // false.
        EXPECT_TRUE(d->isVisible());
    }));
    ASSERT_EQ(boxes.size(), 1u);
    // The box must name the caption field, "Заголовок", so the user knows which entry is empty.
    EXPECT_TRUE(boxes[0].text.contains("Заголовок")) << boxes[0].text.toStdString();
    EXPECT_EQ(row(), (QVariantList{"Цена, руб.", 100, -1, -1}));
}

TEST_F(EditFieldSettingTest, CancelWritesAndDeletesNothing) {
    EXPECT_FALSE(run([](TfmEditFieldSetting* d) {
        d->findChild<QLineEdit*>("edCaption")->setText(QStringLiteral("Другое"));
        pick(d, "imBGColor", Qt::red);
        // Cancel after changing both the caption and a colour must leave the row exactly as
        // seeded.
        click(d, "btCancel");
    }));
    EXPECT_EQ(row(), (QVariantList{"Цена, руб.", 100, -1, -1}));
}

} // namespace
