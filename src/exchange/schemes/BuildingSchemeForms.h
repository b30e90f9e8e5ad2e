#pragma once

// The building-scheme window and the building parameters dialog.

#include "core/ui/FormManager.h"
#include "exchange/schemes/BuildingScheme.h"

#include <array>
#include <memory>

class QAction;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTabBar;
class QTableView;
class QToolBar;
class TBuildingFlatProvider;
class TBuildingSchemeController;
class TBuildingSchemeExport;
class TBuildingSectionProvider;
class TBuildingSectionSelectorTC;
class TBuildingSectionViewerVST;

namespace fb {
class Transaction;
}

// The scheme of one building of one agency: a tab per section and the floors of the chosen
// one. Its author moves first flat numbers, changes flats per floor and the building's sizes;
// the changes are saved when the window closes. A window of its own on the taskbar, with a
// transaction of its own.
class TfmViewBuildingScheme : public TBuildingSchemeFormBase {
    Q_OBJECT
public:
    TfmViewBuildingScheme(TFormManager* manager, const TBuildingAddress& address, int agencyId,
                          int flatNumber);
    ~TfmViewBuildingScheme() override;

    TBuildingAddress Address() const override { return m_address; }
    int AgencyId() const override { return m_agencyId; }
    void SelectFlat(int flatNumber) override;

    TBuildingSchemeController& Controller() const { return *m_controller; }
    bool NotLoaded() const { return m_notLoaded; }
    bool IsAuthor() const { return m_isAuthor; }

    QToolBar* tbMain;
    QAction* acExcel;
    QAction* acOptions;
    QTabBar* tcSections;
    QLabel* laFirstFlatNum;
    QSpinBox* edFirstFlatNum;
    QLabel* laFlatsOnFloor;
    QSpinBox* edFlatsOnFloor;
    QTableView* gdFloors;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadScheme();
    void FloorSelected(TBuildingFloor* floor);
    void OpenFlat(const TBuildingFlat& flat);
    void ExecuteOptions();
    void ExecuteExcel();
    void FirstFlatNumChanged(int value);
    void FlatsOnFloorChanged(int value);

    TBuildingAddress m_address;
    int m_agencyId;
    int m_flatNumber;
    bool m_notLoaded = true;
    bool m_isAuthor = false;
    bool m_shown = false;
    TBuildingFloor* m_focusedFloor = nullptr;
    // Before the providers, which work on it.
    std::unique_ptr<fb::Transaction> m_transaction;
    std::unique_ptr<TBuildingSchemeController> m_controller;
    std::unique_ptr<TBuildingFlatProvider> m_flatProvider;
    std::unique_ptr<TBuildingSectionProvider> m_sectionProvider;
    std::unique_ptr<TBuildingSchemeExport> m_export;
    std::unique_ptr<TBuildingSectionViewerVST> m_viewer;
    std::unique_ptr<TBuildingSectionSelectorTC> m_selector;
};

// The maker the window manager calls: the window, not yet shown.
TBuildingSchemeFormBase* CreateViewBuildingScheme(TFormManager* manager, const TBuildingAddress& address,
                                                  int agencyId, int flatNumber);
// Sets the window manager's maker of building schemes, keeping the makers already set.
void RegisterBuildingSchemeWindow();

// The building parameters dialog "Параметры здания": the kind of building, the number of
// sections and twenty rows of floors and flats per floor.
class TfmEditBuildingScheme : public TParentedForm {
    Q_OBJECT
public:
    static constexpr int kRows = 20;

    TfmEditBuildingScheme(QWidget* owner, const TBuildingAddress& address,
                          const TBuildingSchemeParams& params, bool flatsEditable);

    const TBuildingSchemeParams& Params() const { return m_params; }

    QRadioButton* rbStandart;
    QRadioButton* rbDifferentSections;
    QSpinBox* edSectionCount;
    std::array<QWidget*, kRows> pnSection{};
    std::array<QLabel*, kRows> laSection{};
    std::array<QSpinBox*, kRows> edFloorCount{};
    std::array<QLabel*, kRows> laFlatsOnFloor{};
    std::array<QSpinBox*, kRows> edFlatsOnFloor{};

    // The shown rows follow the kind and the number of sections.
    void LayoutSections();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void LoadParams();
    void StoreParams();

    TBuildingAddress m_address;
    TBuildingSchemeParams m_params;
    bool m_loaded = false;
};

// Shows the dialog; on "OK" the params take its values and the answer is true.
bool EditBuildingSchemeParams(QWidget* owner, const TBuildingAddress& address, TBuildingSchemeParams& params,
                              bool flatsEditable);
