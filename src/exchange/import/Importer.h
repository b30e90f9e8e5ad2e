#pragma once

#include "exchange/import/CSVReader.h"
#include "exchange/import/ImportKinds.h"

#include "core/base/IdList.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QTreeView;
class TDVVSTItemListViewer;

namespace fb {
class Transaction;
}

// One import run: the file, the kind's columns, the parsed objects and clients, and the
// writing of them in one transaction. The wizard drives it page by page; the controls it
// fills are optional.
class TImporter {
public:
    // The key counts in mode 3 only. The write transaction is the data module's unless one
    // is set before the items are built.
    TImporter(const QString& fileName, const QString& mlsCaption, int agencyId, int filialId, int userId,
              const QString& key, int mode, DataClass dataClass);
    ~TImporter();
    TImporter(const TImporter&) = delete;
    TImporter& operator=(const TImporter&) = delete;

    // Reads the file, its kind line and its header; EFOpenError when the file cannot be read,
    // EFileTooLarge when it is too large to read. A wrong kind line sets WrongKind and leaves
    // the header unread. With reading controls set, they show how far the reading is and the
    // window repaints and takes input as in BuildItems; Cancel from there stops the reading,
    // and CheckFile then returns false.
    bool CheckFile();
    // The kind's template (EFCreateError when the file cannot be written).
    void SaveTemplate();
    // Parses the rows after the header into the grid (a grid of the importer's own when none
    // is given). ERangeError for a cell with more values than a split allows. With preview
    // controls set, they show how far the reading is and the window repaints and takes input
    // every twentieth of a second; Cancel from there stops the reading, and BuildItems then
    // returns false with the items read so far and the grid left empty.
    bool BuildItems(QTreeView* grid = nullptr);
    void Cancel() { m_cancelled = true; }
    // The objects that the run may not delete, with their codes in the not-deleted text.
    void CollectNotOwnObjects();
    // Deletes the objects the mode replaces, writes the objects, their clients and the links,
    // and commits; any failure rolls all of it back and is passed on.
    void Save();
    // The report of the run.
    void ShowResults();

    bool WrongKind() const { return m_wrongKind; }
    bool Deletes() const { return m_run.mode != 0; }
    const TImportRunParams& Run() const { return m_run; }
    const TImportColumnsEstate& Columns() const { return *m_columns; }
    TImportEstate* Objects() const { return m_objects.get(); }
    TImportContact* Clients() const { return m_clients.get(); }
    TDVVSTItemListViewer* Viewer() const { return m_viewer.get(); }
    const TIdList& ProtectedIds() const { return m_protectedIds; }
    const QString& NotDeletedText() const { return m_notDeleted; }
    const QString& ResultsText() const { return m_results; }
    const QString& ObjectErrorsText() const { return m_objectErrors; }

    fb::Transaction* Transaction = nullptr;
    QPointer<QPlainTextEdit> ErrorMemo, NotDeletedMemo, ResultsMemo;
    QPointer<QLabel> ProgressLabel, PreviewLabel, ReadLabel;
    QPointer<QProgressBar> ProgressGauge, PreviewGauge, ReadGauge;

private:
    void SetProgress(const QString& text, int position, int maximum = -1);
    void SetObjectErrors(const QString& text);

    QString m_fileName;
    TImportRunParams m_run;
    std::unique_ptr<TCSVReader> m_reader;
    std::unique_ptr<TImportColumnsEstate> m_columns;
    std::unique_ptr<TImportEstate> m_objects;
    std::unique_ptr<TImportContact> m_clients;
    std::unique_ptr<QTreeView> m_ownGrid;
    std::unique_ptr<TDVVSTItemListViewer> m_viewer;
    bool m_wrongKind = false;
    bool m_cancelled = false;
    TIdList m_protectedIds;
    QString m_notDeleted, m_results, m_objectErrors;
};
