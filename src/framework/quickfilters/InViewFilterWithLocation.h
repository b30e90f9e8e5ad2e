#pragma once

#include "framework/filterform/FilterForm.h"
#include "framework/filterform/FilterItemTable.h"

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TDialogMultiSelectParam;

// The base of the quick filters with a location block: city, sub-regions, localities,
// districts, metro, streets with the building of one street, residential complexes. It builds
// the block, the form's own item table and the "Найти", "Сбросить" and "Подробный" controls,
// keeps the region of the filter and ties the location controls together.
class TInViewFilterFormWithLocation : public TInViewFilterForm {
    Q_OBJECT
public:
    enum TLocationPart {
        lpCity = 1,
        lpSubRegion = 2,
        lpLocation = 4,
        lpDistrict = 8,
        lpMetro = 16,
        lpStreet = 32,
        lpBuilding = 64,
        lpComplex = 128,
        lpAll = 255,
    };

    TInViewFilterFormWithLocation(QWidget* panel, TFilterValueList* values, quint8 dataClass, quint8 subClass,
                                  quint8 fillParam);

    // "Сбросить": every item and the region cleared, then applied.
    void Reset();
    // 0: none.
    int Region() const { return m_region; }
    // How many streets the street selector has chosen.
    int ChosenStreets() const;
    // The multi-select choice bound to a button edit of the block; nullptr before registering.
    TDialogMultiSelectParam* Selector(QLineEdit* edit) const;

    void UpdateControls() override;

    // Absent controls stay nullptr.
    QComboBox* cbCity_Id = nullptr;
    QLineEdit* edSUBREGION_ID = nullptr;
    QLineEdit* edLOCATION_ID = nullptr;
    QLineEdit* edDISTRICT_ID = nullptr;
    QLineEdit* edMETRO_ID = nullptr;
    QLineEdit* edSTREET_ID = nullptr;
    QLineEdit* edLIVE_COMPLEX_ID = nullptr;
    QComboBox* cbBuilding_Num = nullptr;
    QLabel* laDISTRICT_ID = nullptr;
    QLabel* laMETRO_ID = nullptr;
    QLabel* laSTREET_ID = nullptr;
    QLabel* laLIVE_COMPLEX_ID = nullptr;
    QLabel* laBuilding_Num = nullptr;
    QPushButton* btFind = nullptr;
    QLabel* laClear = nullptr;
    QLabel* laToogleExtendedState = nullptr;

protected:
    // Makes the location controls of the parts, the controls of the rows and the buttons; the
    // derived forms call it in their constructor.
    void Build(int locationParts, std::vector<TFilterItemRow> rows);
    const std::vector<TFilterItemRow>& Rows() const { return m_rows; }
    // The panel that holds the controls of the rows.
    QWidget* ItemsPanel() const { return m_itemsPanel; }

    // The location items, then the rows'.
    void RegisterItems() override;
    void RegisterLocation();
    // Registers the district item over the edit; the derived forms choose its field and hand
    // the edit back through SetDistrict.
    virtual void AddDistrict(QLineEdit* edit, QLabel* label) = 0;
    void SetDistrict(QLineEdit* edit, QLabel* label);

    void BeforeLoad() override;
    void AfterLoad() override;
    void AfterApply() override;
    void AfterClear() override;
    void SetToggleCaption(const QString& text) override;

    // Two boxes of which ticking one unticks the other.
    void Exclusive(const QString& first, const QString& second);

private:
    void cityChanged();
    void subRegionsChanged();
    void locationsChanged();
    // The building box follows the streets: enabled with exactly one street and filled with
    // its buildings in the parent city.
    void streetRule();
    void removeCity();
    void setParentLocation();
    void refill(QObject* control);

    std::vector<TFilterItemRow> m_rows;
    QWidget* m_itemsPanel = nullptr;
    QLineEdit* m_district = nullptr;
    QLabel* m_districtLabel = nullptr;
    int m_region = 0;
};

// Row makers of the quick filters' item tables.
namespace InViewRows {

// A check box; tag: its value when ticked.
TFilterItemRow Check(const QString& name, const QString& field, const QString& caption, quint8 kind = 1,
                     TFilterExtensionFactory extension = {}, int tag = 0);
// A one-field range of fractional numbers edFIELD_Min and edFIELD_Max (unless named) with the
// prompts "от" and "до".
TFilterItemRow Range(const QString& field, const QString& caption, QString name = {}, QString name2 = {});
// A date range dtFIELD_Min and dtFIELD_Max.
TFilterItemRow Dates(const QString& field, const QString& caption);
// A checked combo box cbFIELD over a reference kind.
TFilterItemRow CheckedCombo(const QString& field, const QString& caption, int refKind);
// The five room boxes ckROOM_COUNT1 .. ckROOM_COUNT5 on one line, the first making ROOM_COUNT.
std::vector<TFilterItemRow> RoomCount();
// The floor rule box cbFLOOR_LIMIT.
TFilterItemRow FloorLimit();
// The land area: edSQUARE_GROUND_Min, cbSQUARE_GROUND_UNIT, edSQUARE_GROUND_Max on the field
// in square metres.
std::vector<TFilterItemRow> SquareGround(const QString& field, const QString& caption);

} // namespace InViewRows
