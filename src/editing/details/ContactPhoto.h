#pragma once

#include "core/base/DataClasses.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QWidget;

namespace fb {
class Transaction;
}

// The one photo of a contact (11) or logo of a company (13): OBJECT_PHOTO type 1, position 1.
// Held in memory while the user edits and written by Save from the editor's before-post step,
// in the editor's transaction; no watermark.
class TContactPhoto : public QObject {
    Q_OBJECT
public:
    // Double click and "Добавить..." choose a file, "Удалить" clears.
    TContactPhoto(QWidget* owner, qint64 recordId, ::DataClass dataClass, QLabel* image, fb::Transaction& tr);
    ~TContactPhoto() override;

    // Reads the stored view picture; sets the error flag (logged) when that failed.
    void Load();
    // Writes a changed photo: the stored row (if any) is deleted and logged, a new row is inserted.
    // EInvalidData when the agency or agent is unknown. A database failure shows the error box,
    // sets the error flag and answers false: the editor then stops the record's save, so that
    // its transaction commits nothing. True when written or unchanged.
    bool Save();
    // Makes the renditions of a picture file; false (error flag, logged) when it is no picture.
    bool SetFromFile(const QString& fileName);
    // Asks for a file and takes it; the error box when it cannot be read.
    void Choose();
    void Clear();
    void Show();

    qint64 RecordId;
    int AgencyId = 0;
    int AgentId = 0;
    bool Changed = false;
    bool HasError = false;

    qint64 StoredPhotoId() const { return m_storedId; }
    // The renditions, null when absent: PHOTO_LIST, PHOTO_VIEW, PHOTO_THUMB, PHOTO_CARD.
    const QImage& Picture(int index) const { return m_pictures[index]; }

    QMenu* PopupMenu() const { return m_menu; }
    QAction* AddAction() const { return m_add; }
    QAction* DeleteAction() const { return m_delete; }

    // The open-picture dialog; tests answer it.
    std::function<QString(QWidget* owner)> chooseFile;
    // A new row id (TDM::GenObjectSubDataId); tests may replace it.
    std::function<qint64()> newId;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FreePictures();

    QWidget* m_owner;
    ::DataClass m_dataClass;
    QPointer<QLabel> m_image;
    fb::Transaction* m_tr;
    qint64 m_storedId = 0;
    QImage m_pictures[4];
    TPhotoParams m_boxes;
    QMenu* m_menu;
    QAction* m_add;
    QAction* m_delete;
};
