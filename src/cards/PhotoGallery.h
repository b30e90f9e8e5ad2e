#pragma once

// The photo viewer ("Галерея"): one record's photos at view size, one at a time, walked with
// the two arrow buttons.

#include "core/base/DataClasses.h"
#include "core/ui/DVForm.h"

#include <QImage>
#include <QList>

class QLabel;
class QToolButton;

namespace fb {
class Transaction;
}

class TfmShowPhotoGallery : public TParentedForm {
    Q_OBJECT
public:
    // Mode 0: the OBJECT_PHOTO rows of an estate record (of the kinds in photoTypes, a
    // ","-list of numbers; empty: every kind); mode 1: the OWN_PHOTO rows of a private advert.
    TfmShowPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                        qint64 objectId, int mode, const QString& photoTypes = QString());

    QLabel* Image;
    QToolButton* btPrior;
    QToolButton* btNext;

    // The row shown, from 1, and the number of rows.
    int RecNo() const { return m_row + 1; }
    int RecordCount() const { return int(m_ids.size()); }
    qint64 PhotoId() const { return m_row >= 0 && m_row < m_ids.size() ? m_ids.at(m_row) : 0; }
    void Next();
    void Prior();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void open();
    void showRow();
    void showPicture();
    void placeOnScreen();

    DataClass m_dataClass;
    fb::Transaction& m_transaction;
    qint64 m_startPhotoId;
    qint64 m_objectId;
    int m_mode;
    QString m_photoTypes;
    QList<qint64> m_ids;
    int m_row = -1;
    QImage m_picture;
    bool m_opened = false;
};

// Shows the viewer modally over the record's OBJECT_PHOTO rows, started on the photo, and
// frees it. photoTypes: the kinds the viewer may see (empty: every kind).
void ShowObjectPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                            qint64 objectId, const QString& photoTypes = QString());
// The same over the OWN_PHOTO rows of a private advert.
void ShowOwnPhotoGallery(QWidget* owner, DataClass dataClass, fb::Transaction& tr, qint64 photoId,
                         qint64 objectId);
