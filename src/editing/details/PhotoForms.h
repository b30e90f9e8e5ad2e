#pragma once

#include "core/ui/DVForm.h"

#include <QImage>

class QLabel;
class QPushButton;

// The full-size view of a picture file: borderless, as large as the picture or, when that
// does not fit the screen, shrunk to the work area in proportion; a click closes it.
class TfmShowPhoto : public TParentedForm {
    Q_OBJECT
public:
    TfmShowPhoto(QWidget* owner, const QString& fileName);

    // The client size for a picture on a work area (the picture as it is when it fits).
    static QSize ClientSizeFor(const QSize& picture, const QSize& workArea);

    QLabel* laLoading = nullptr;
    QLabel* imPhoto = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_fileName;
    bool m_loaded = false;
};

// Turning a picture file by quarter turns; "Сохранить" writes it back as JPEG.
class TfmEditPhoto : public TParentedForm {
    Q_OBJECT
public:
    TfmEditPhoto(QWidget* owner, const QString& fileName);

    const QImage& Picture() const { return m_picture; }
    // Writes the held picture back to the file; raises Exception on failure.
    void SavePicture();

    QLabel* imPhoto = nullptr;
    QPushButton* btRotateRight = nullptr;
    QPushButton* btRotateLeft = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitWindow();
    void ShowPicture();
    QString m_fileName;
    QImage m_picture;
};

void ShowPhotoFile(QWidget* owner, const QString& fileName);
// True when the user saved the turned picture into the file.
bool EditPhotoFile(QWidget* owner, const QString& fileName);
