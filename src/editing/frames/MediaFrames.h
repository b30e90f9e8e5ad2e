#pragma once

#include "editing/base/EditFrame.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class TDrawGrid;
class TDVDetail;
class TObjectPhotoDVC;
class TPanel;

// The media of an offer: photos, plans, private photos, attached files, other documents, web
// links and a video or 3D-panorama embed code.
class TfrObjectPhoto : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectPhoto(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);
    ~TfrObjectPhoto() override;

    void BindFields() override;
    bool LoadExtra() override;

    // Its own, which the flat editor reads after LoadExtra before it loads the next frames.
    bool LoadError = false;

    TDrawGrid* gdPhoto;
    // The heading of the plans (a kind may name its plans otherwise).
    QLabel* laPlans;
    TDrawGrid* gdPlan;
    TDrawGrid* gdPrivatePhoto;
    QTreeView* gdFiles;
    QPlainTextEdit* mmOther_documents;
    QTreeView* gdWebLinks;
    QLineEdit* edVIDEO_WEBLINK;
    TObjectPhotoDVC* Photos = nullptr;
    TObjectPhotoDVC* Plans = nullptr;
    TObjectPhotoDVC* PrivatePhotos = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TDVDetail> m_photos;
    std::unique_ptr<TDVDetail> m_plans;
    std::unique_ptr<TDVDetail> m_private;
    std::unique_ptr<TDVDetail> m_files;
    std::unique_ptr<TDVDetail> m_links;
};

// The texts of an offer or a demand: special conditions, internal information, the annotation
// addition, the web description with its counter and (offers) the Excel comment.
class TfrObjectNote : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectNote(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);

    void BindFields() override;
    void AddNavigatorNodes() override;
    void AfterLoad(TEditDataSet& record) override;

    void mmNOTE_EXCELChange();
    void mmNOTE_WEBChange();

    QPlainTextEdit* mmspecial_conditions;
    QPlainTextEdit* mmNote_object;
    QLineEdit* ednote_addition;
    QLabel* laNoteWeb;
    QPlainTextEdit* mmNOTE_WEB;
    QLabel* laNoteWebLength;
    TPanel* pnNoteExcel;
    QPlainTextEdit* mmNOTE_EXCEL;
    QLabel* laNoteExcelLength;
};

// A heading of a frame's part (bold), the first row of its line.
QLabel* NewHeading(const QString& text, QWidget* parent);
// The photo-grid line: the grid under its heading with its buttons at its right.
TPanel* AddPhotoLine(QWidget* frame, QLabel* heading, TDrawGrid* grid, const QList<QWidget*>& buttons);
