/*
 * Carries one import run from file to database. The constructor records the run's parameters and
 * builds the kind's columns. CheckFile opens the CSV and matches its kind line and header.
 * BuildItems parses the remaining rows into object and client lists shown through a viewer.
 * CollectNotOwnObjects gathers what may not be deleted, Save writes everything in one transaction,
 * and ShowResults composes the report. Each step works on the reader, columns, lists and viewer
 * left by the earlier one, and the optional widgets are QPointers tested before each use.
 */
#include "exchange/import/Importer.h"

#include "exchange/import/ImportRepositories.h"

#include "core/data/Data.h"
#include "framework/itemlist/ItemListTreeViewer.h"
#include "platform/Exceptions.h"

#include "firebird/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTextCursor>
#include <QTreeView>

namespace {

const QColor kWarningColor(255, 255, 128);
const QColor kErrorColor(255, 128, 128);
// Well inside the fifth of a second that a window may go without repainting.
constexpr qint64 kPreviewRepaintMs = 50;

// Memos are optional, so a null one is skipped. CRLF becomes LF, and the cursor goes to the start
// so the text shows from its top.
void setMemo(QPlainTextEdit* memo, const QString& text) {
    if (!memo)
        return;
    memo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    memo->moveCursor(QTextCursor::Start);
}

} // namespace

TImporter::TImporter(const QString& fileName, const QString& mlsCaption, int agencyId, int filialId,
                     int userId, const QString& key, int mode, DataClass dataClass)
    : m_fileName(fileName) {
    m_run.dataClass = dataClass;
    m_run.userId = userId;
    m_run.filialId = filialId;
    m_run.agencyId = agencyId;
    m_run.mode = mode;
    // Other modes leave m_run.key empty.
    if (mode == 3)
        m_run.key = key;
    // CheckFile replaces this reader with a fresh one on every call, so a repeated check rereads
    // the file from its start.
    m_reader = std::make_unique<TCSVReader>(fileName);
    m_columns = CreateImportColumns(dataClass, mode == 2, mlsCaption);
}

TImporter::~TImporter() = default;

bool TImporter::CheckFile() {
    m_wrongKind = false;
    m_cancelled = false;
    m_reader = std::make_unique<TCSVReader>(m_fileName);
    m_reader->Separator = TCSVReader::SeparatorForFile(m_fileName);
    std::function<bool(qint64, qint64)> progress;
    QElapsedTimer sinceShown;
    // The callback exists only when a reading control is set; otherwise Open gets an empty
    // std::function.
    if (ReadLabel || ReadGauge)
        progress = [&](qint64 done, qint64 total) {
            // Shown from the first piece on: a file of a few pieces is read in a blink.
            if (!sinceShown.isValid() || sinceShown.elapsed() >= kPreviewRepaintMs) {
                // Megabytes: the gauge counts in int.
                const int doneMb = int(done >> 20), totalMb = int((total + (1 << 20) - 1) >> 20);
                if (ReadLabel)
                    ReadLabel->setText(QStringLiteral("Прочитано %1 МБ из %2 МБ.").arg(doneMb).arg(totalMb));
                if (ReadGauge) {
                    // A maximum of at least 1 keeps an empty file from giving a zero-range gauge.
                    ReadGauge->setMaximum(qMax(totalMb, 1));
                    ReadGauge->setValue(doneMb);
                }
                // Repainting and taking input here lets a Cancel click set m_cancelled, which the
                // return below passes to Open to stop the reading.
                QCoreApplication::processEvents();
                sinceShown.start();
            }
            return !m_cancelled;
        };
    // Per the header's contract, read failures throw, and false here means the reading was
    // cancelled.
    if (!m_reader->Open(progress))
        return false;
    // The first row is the kind line, and its second cell must equal the run's section caption. On
    // a mismatch the result is still true, with WrongKind set and the header left unmatched.
    m_reader->ReadRow();
    if (m_reader->Row().At(1) != DataClassSectionCaption(m_run.dataClass)) {
        m_wrongKind = true;
        return true;
    }
    // The second row is the header; BuildItems later parses from the reader's position after it,
    // so CheckFile must come first.
    m_reader->ReadRow();
    m_columns->MatchHeader(m_reader->Row());
    return true;
}

void TImporter::SaveTemplate() {
    SaveImportTemplate(m_fileName, *m_columns);
}

bool TImporter::BuildItems(QTreeView* grid) {
    m_cancelled = false;
    // The old viewer points at the lists replaced below, so it goes before them.
    m_viewer.reset();
    m_objects = CreateImportEstate(*m_columns, m_run);
    m_clients = CreateImportContact(*m_columns, m_run);
    // A transaction set on the importer wins; otherwise the data module's update transaction is
    // used, and having no data module is an error.
    fb::Transaction* tr = Transaction;
    if (!tr) {
        TDM* dm = TDM::instance();
        if (!dm)
            throw EInvalidOperation(QStringLiteral("No data module"));
        tr = &dm->DBUpdateTransaction;
    }
    ConnectImportRepository(*tr, *m_objects);
    ConnectImportRepository(*tr, *m_clients);

    // Without a given grid the importer owns a hidden one, so the viewer and the report's row
    // texts still work.
    if (!grid) {
        m_ownGrid = std::make_unique<QTreeView>();
        grid = m_ownGrid.get();
    }
    TImportFields& fields = const_cast<TImportFields&>(m_objects->Fields());
    m_viewer = std::make_unique<TDVVSTItemListViewer>(grid, &m_objects->Items(), &fields, nullptr, nullptr);
    m_viewer->AutoColumns = true;
    // These two columns are filled by OnGetText from the object's linked client instead of from
    // the object itself.
    const int clientName = fields.FieldIndex(QStringLiteral("#CLIENT_NAME"));
    const int clientPhones = fields.FieldIndex(QStringLiteral("#CLIENT_PHONES"));
    m_viewer->OnGetCellColor = [this](TekItemInt* item, int) {
        switch (m_objects->GetState(*item)) {
        case kImportWarning:
            return kWarningColor;
        case kImportError:
            return kErrorColor;
        default:
            return QColor();
        }
    };
    m_viewer->OnFocusChanged = [this](TekItemInt* item) {
        SetObjectErrors(item ? m_objects->GetErrorText(*item) : QString());
    };
    m_viewer->OnGetText = [this, clientName, clientPhones](TekItemInt* item, int, QString& text, int field) {
        if (field != clientName && field != clientPhones)
            return;
        const int index = m_objects->GetClientIndex(*item);
        // A client index outside the list, such as -1, leaves the cell's own text.
        if (index < 0 || index >= m_clients->Items().Count())
            return;
        const TekItemInt& client = *m_clients->Items().GetItem(index);
        text =
            m_clients
                ->ValueOf(client, field == clientName ? QStringLiteral("NAME_AS") : QStringLiteral("#PHONES"))
                ->GetAsString();
    };
    SetObjectErrors(QString());
    const int lines = m_reader->LineCount();
    QElapsedTimer sinceShown;
    sinceShown.start();
    const bool shows = PreviewLabel || PreviewGauge;
    const auto show = [&](int linesRead) {
        // The label first: the gauge may repaint the moment its value changes.
        if (PreviewLabel)
            PreviewLabel->setText(QStringLiteral("Прочитано строк %1 из %2.").arg(linesRead).arg(lines));
        if (PreviewGauge) {
            PreviewGauge->setMaximum(qMax(lines, 1));
            PreviewGauge->setValue(linesRead);
        }
        QCoreApplication::processEvents();
        sinceShown.restart();
    };
    // Called by the parse once per line; it updates at most every 50 ms, and returning false stops
    // the parse.
    const auto progress = [&](int linesRead) {
        if (shows && sinceShown.elapsed() >= kPreviewRepaintMs)
            show(linesRead);
        return !m_cancelled;
    };
    // On a cancelled parse the viewer is never refreshed, so the grid stays empty.
    if (!BuildImportItems(*m_reader, *m_objects, *m_clients, progress))
        return false;
    // The grid's rows take a while of their own for a large file.
    if (shows)
        show(lines);
    // A Cancel may arrive during the final show's processEvents.
    if (m_cancelled)
        return false;
    m_viewer->Refresh();
    return true;
}

void TImporter::CollectNotOwnObjects() {
    m_protectedIds.Clear();
    m_notDeleted.clear();
    // Mode 0 deletes nothing, so it leaves both the ids and the text empty. CollectNotOwn fills
    // m_protectedIds and returns the text.
    if (Deletes() && m_objects)
        m_notDeleted = m_objects->Repository()->CollectNotOwn(m_run.mode == 2, m_protectedIds);
    setMemo(NotDeletedMemo, m_notDeleted);
}

void TImporter::Save() {
    if (!m_objects)
        throw EInvalidOperation(QStringLiteral("The items are not built"));
    fb::Transaction* tr = Transaction ? Transaction : &TDM::instance()->DBUpdateTransaction;
    // A transaction that is already active is reused, so earlier work in it is committed together
    // with this run.
    if (!tr->isActive())
        tr->start();
    SetProgress(QString(), 0);
    TekItemList& objects = m_objects->Items();
    try {
        // The deletions go with the objects: both are committed, or neither.
        if (Deletes()) {
            SetProgress(QStringLiteral("Удаление данных"), 0);
            // In mode 2 the parsed objects add their ids to m_protectedIds before DeleteOld
            // receives the list.
            if (m_run.mode == 2)
                m_objects->AddItemIds(m_protectedIds);
            m_objects->DeleteOld(m_protectedIds);
        }
        const int count = objects.Count();
        SetProgress(QStringLiteral("Сохранение данных"), 0, count);
        const int idIndex = m_clients->Fields().FieldIndex(QString::fromLatin1(ImportKey::Id));
        for (int i = 0; i < count; ++i) {
            TekItemInt& object = *objects.GetItem(i);
            TekItemInt& client = *m_clients->Items().GetItem(m_objects->GetClientIndex(object));
            // The client is saved only when its object was, and the link is made only for a
            // nonzero client id.
            if (m_objects->Save(object) && m_clients->Save(client)) {
                if (const qint64 clientId = client.GetValue(idIndex)->GetAsInt64(); clientId != 0)
                    m_objects->LinkClient(object, clientId);
            }
            // With count 10, the first save sets position 0 and the label "1 of 10"; the call
            // after the loop moves the gauge to 10.
            SetProgress(QStringLiteral("Сохранено объектов %1 из %2.").arg(i + 1).arg(count), i);
        }
        SetProgress(QString(), count);
        tr->commit();
    } catch (...) {
        if (tr->isActive())
            tr->rollback();
        throw;
    }
}

void TImporter::ShowResults() {
    QStringList lines;
    const int inserted = m_objects ? m_objects->InsertedCount : 0;
    const int updated = m_objects ? m_objects->UpdatedCount : 0;
    const int deleted = m_objects ? m_objects->DeletedCount : 0;
    lines << QStringLiteral("Добавлено объектов - %1").arg(inserted) << QString()
          << QStringLiteral("Изменено объектов - %1").arg(updated) << QString()
          << QStringLiteral("Удалено объектов - %1").arg(deleted) << QString()
          << QStringLiteral("Не импортированные объекты:") << QString();
    // Row texts come from the viewer, so error objects are listed only once BuildItems has made
    // one.
    if (m_objects && m_viewer)
        for (int i = 0; i < m_objects->Items().Count(); ++i) {
            const TekItemInt& item = *m_objects->Items().GetItem(i);
            if (m_objects->GetState(item) != kImportError)
                continue;
            lines << m_viewer->GetItemText(i, true, QStringLiteral("; ")) << QStringLiteral("Ошибки:")
                  << m_objects->GetErrorText(item) << QString();
        }
    lines << QStringLiteral("Не удаленные объекты:") << m_notDeleted;
    m_results = lines.join(u'\n');
    setMemo(ResultsMemo, m_results);
}

// A maximum of -1 keeps the gauge's current maximum, and empty text keeps the label's text. Events
// are processed without user input, so saving cannot be interrupted by clicks.
void TImporter::SetProgress(const QString& text, int position, int maximum) {
    if (ProgressGauge) {
        if (maximum >= 0)
            ProgressGauge->setMaximum(qMax(maximum, 1));
        ProgressGauge->setValue(position);
    }
    if (ProgressLabel && !text.isEmpty())
        ProgressLabel->setText(text);
    if (ProgressLabel || ProgressGauge)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The text is kept for ObjectErrorsText even when no memo is set.
void TImporter::SetObjectErrors(const QString& text) {
    m_objectErrors = text;
    setMemo(ErrorMemo, text);
}
