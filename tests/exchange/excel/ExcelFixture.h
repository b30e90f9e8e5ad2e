// A workbook folder of its own, the opener and every message box recorded, the error log
// beside the workbooks; the written file read back by a real reader.
#pragma once

#include "core/base/ErrorLog.h"
#include "exchange/excel/ExcelApp.h"
#include "platform/MessageBox.h"
#include "support/XlsxReadBack.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ExcelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QStringLiteral("/Книги");
        TExcelEnvironment e;
        e.Folder = folder;
        e.Opener = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return openerAnswer;
        };
        e.Fault = [this](const QString& operation) {
            if (operation == failAt)
                throw std::runtime_error("injected failure in " + operation.toStdString());
        };
        SetExcelEnvironment(std::move(e));
        SetMessageBoxAnswerer([this](const MessageBoxRequest& r) {
            boxes << r.caption + ": " + r.text;
            return QMessageBox::Ok;
        });
        SetErrorLogFolder(dir.path());
    }
    void TearDown() override {
        SetExcelEnvironment({});
        SetMessageBoxAnswerer({});
        SetErrorLogFolder(QString());
    }

    // The workbooks in the folder.
    QStringList files() const { return QDir(folder).entryList({QStringLiteral("*.xlsx")}, QDir::Files); }
    QString errorLog() const {
        QFile f(dir.path() + QStringLiteral("/Error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
    // The only sheet of the only workbook opened.
    QJsonObject openedSheet(int index = 0) {
        if (opened.size() != 1) {
            ADD_FAILURE() << "workbooks opened: " << opened.size();
            return {};
        }
        QString error;
        const QJsonObject book = dvtest::readXlsx(opened.first(), &error);
        EXPECT_FALSE(book.isEmpty()) << error.toStdString();
        return book[QStringLiteral("sheets")].toArray().at(index).toObject();
    }

    QTemporaryDir dir;
    QString folder;
    QStringList opened;
    bool openerAnswer = true;
    QString failAt;
    QStringList boxes;
};

// A cell of a read-back sheet (an empty object when the file holds no such cell).
inline QJsonObject cellOf(const QJsonObject& sheet, const char* name) {
    return sheet[QStringLiteral("cells")].toObject()[QLatin1String(name)].toObject();
}
inline QString valueOf(const QJsonObject& sheet, const char* name) {
    return cellOf(sheet, name)[QStringLiteral("value")].toString();
}
// The border styles of a cell, left right top bottom, "-" for none.
inline QString bordersOf(const QJsonObject& sheet, const char* name) {
    const QJsonObject b = cellOf(sheet, name)[QStringLiteral("borders")].toObject();
    QStringList sides;
    for (const char* side : {"left", "right", "top", "bottom"})
        sides << (b[QLatin1String(side)].isString() ? b[QLatin1String(side)].toString() : QStringLiteral("-"));
    return sides.join(u' ');
}
