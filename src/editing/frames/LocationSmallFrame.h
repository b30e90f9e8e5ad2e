#pragma once

#include "editing/base/EditFrame.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDrawGrid;
class TObjectPhotoList;
class TSpinEdit;

// The offers' location in the simplified address mode: one district-or-town box and a free
// address, the map link and map fragments (photos of type 3, five at most), and the distances
// of a resort area.
class TfrObjectLocationSmall : public TEditFrameEstate {
    Q_OBJECT
public:
    TfrObjectLocationSmall(QWidget* panel, qint64 id, DataClass dataClass, fb::Transaction& transaction);
    ~TfrObjectLocationSmall() override;

    void SetObjectId(qint64 id) override;
    bool IsModified() const override;
    void ClearModified() override;
    void BindFields() override;
    void AddNavigatorNodes() override;
    bool LoadExtra() override;
    bool Validate(bool publishToMultiListing, quint8 flags) override;

    void btAddMapClick();
    void btDeleteMapClick();

    TObjectPhotoList* MapList() const { return m_map.get(); }
    // Set when the map fragments could not be read; the editor stops loading after it.
    bool LoadError = false;

    QLabel* laDistrict_Id;
    QComboBox* cbDistrict_Id;
    QLabel* laADDRESS_NOTE;
    QLineEdit* edADDRESS_NOTE;
    QCheckBox* ckFirst_Line;
    QCheckBox* ckFIRST_COAST_LINE;
    QCheckBox* ckSEASCAPE;
    QLabel* laMAP_WEBLINK;
    QLineEdit* edMAP_WEBLINK;
    TDrawGrid* gdMap;
    QPushButton* btAddMap;
    QPushButton* btDeleteMap;
    TSpinEdit* edAVAILABLE_SEA;
    TSpinEdit* edAVAILABLE_SHOP;
    TSpinEdit* edAVAILABLE_CAFE;
    TSpinEdit* edAVAILABLE_CAR_SEA;
    TSpinEdit* edAVAILABLE_CAR_AIRPORT;
    TSpinEdit* edAVAILABLE_CAR_SHOP;
    TSpinEdit* edAVAILABLE_CAR_CAFE;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TObjectPhotoList> m_map;
};
