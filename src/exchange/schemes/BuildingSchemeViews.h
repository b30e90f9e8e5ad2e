#pragma once

// What stands between a building scheme and its window: the texts of a flat, the floor model
// of one section, the section viewer over a table, the section selector over a tab bar, and
// the controller that drives them from the scheme.

#include "exchange/schemes/BuildingScheme.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>

#include <functional>
#include <optional>
#include <memory>

class TBuildingFlatProvider;
class TBuildingSectionProvider;

// The texts of a flat as the grid and the workbook show them. A flat position's number line:
// the documents' number with the building's in brackets, or the building's alone.
QString BuildingFlatNumberText(const TBuildingFlat* flat, int number);
// Total/living/kitchen area, each with at most two decimals.
QString BuildingFlatAreasText(const TBuildingFlat& flat);
// The price, a no-break space and the currency's name.
QString BuildingFlatPriceText(const TBuildingFlat& flat);

// The floors of one section, the top floor in the first row: column 0 the floor, then one
// column per flat position up to the section's widest floor, then "Ошибки" while a floor has
// wrong flats. Texts are made when asked.
class TBuildingFloorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Rows are made anew when asked or for another section; else the columns follow the
    // section and every cell is redrawn.
    void SetSection(TBuildingSection* section, bool rebuildRows);
    TBuildingSection* Section() const { return m_section; }
    TBuildingFloor* FloorAt(int row) const;
    int RowOfFloor(const TBuildingFloor* floor) const;
    // -1 while no floor has wrong flats.
    int ErrorsColumn() const { return m_errors ? 1 + m_flatColumns : -1; }
    // The flat at a flat column of a row; nullptr for none.
    const TBuildingFlat* FlatAt(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int floorRows(const TBuildingSection* section) const;

    TBuildingSection* m_section = nullptr;
    int m_rows = 0;
    int m_flatColumns = 0;
    bool m_errors = false;
};

// Draws the cells of the floor grid: the floor, the flats filled by their sale state, the
// errors in red.
class TBuildingFloorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Shows one section.
class TBuildingSectionViewer {
public:
    virtual ~TBuildingSectionViewer() = default;
    virtual void SetSection(TBuildingSection* section, bool /*rebuild*/) { m_section = section; }
    virtual void SelectFlat(int number) = 0;
    TBuildingSection* Section() const { return m_section; }

protected:
    TBuildingSection* m_section = nullptr;
};

// The viewer over a table: its model, its delegate, the floor column kept in view when the
// table scrolls sideways, and the double click on a flat. The table gets back its model and
// delegate when the viewer goes.
class TBuildingSectionViewerVST : public QObject, public TBuildingSectionViewer {
    Q_OBJECT
public:
    explicit TBuildingSectionViewerVST(QTableView* grid);
    ~TBuildingSectionViewerVST() override;

    void SetSection(TBuildingSection* section, bool rebuild) override;
    void SelectFlat(int number) override;

    TBuildingFloorModel* Model() const { return m_model; }
    QTableView* Grid() const { return m_grid; }
    // The floor of the focused row; nullptr for none.
    TBuildingFloor* FocusedFloor() const;

    std::function<void(const TBuildingFlat& flat)> OnFlatDblClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumns();
    void placeFixedColumn();
    void doubleClicked(const QModelIndex& index);

    QPointer<QTableView> m_grid;
    TBuildingFloorModel* m_model;
    TBuildingFloorDelegate* m_delegate;
    // The floor column drawn over the table's left edge.
    QTableView* m_fixed;
};

// Chooses the shown section.
class TBuildingSectionSelector {
public:
    virtual ~TBuildingSectionSelector() = default;
    virtual void SetSections(const std::vector<std::unique_ptr<TBuildingSection>>& sections) {
        m_sections = &sections;
    }
    virtual void SelectSection(int number) = 0;

protected:
    const std::vector<std::unique_ptr<TBuildingSection>>* m_sections = nullptr;
};

// A tab per section, up to the first section without floors.
class TBuildingSectionSelectorTC : public TBuildingSectionSelector {
public:
    explicit TBuildingSectionSelectorTC(QTabBar* tabs) : m_tabs(tabs) {}

    void SetSections(const std::vector<std::unique_ptr<TBuildingSection>>& sections) override;
    // The section's tab is chosen when it has one; the change handler runs either way.
    void SelectSection(int number) override;
    // The number of the section of the chosen tab (sections may be numbered 0 or below);
    // nothing when no tab is chosen.
    std::optional<int> SelectedSection() const;

    // The tab bar's change handler, also run by SelectSection.
    std::function<void()> OnChange;

private:
    QPointer<QTabBar> m_tabs;
};

// Drives the selector and the viewer from the scheme it owns; the providers, the selector and
// the viewer are set by the window.
class TBuildingSchemeController {
public:
    explicit TBuildingSchemeController(const TBuildingAddress& address);

    int CurrentSection = 1;
    TBuildingScheme& Scheme() { return m_scheme; }
    TBuildingFlatProvider* FlatProvider = nullptr;
    TBuildingSectionProvider* SectionProvider = nullptr;
    TBuildingSectionSelector* Selector = nullptr;
    TBuildingSectionViewer* Viewer = nullptr;

    void SetCurrentSection(int number);
    void SectionChanged(int number);
    // The flats first: the sections' renumbering places them.
    void Load(int agencyId);
    void Save();
    void ShowSection();
    void SelectFlat(int number, bool reload);
    // The tabs, then the current section, or the flat's section and cell for a number above 0.
    void Show(int flatNumber);
    // After a change of sizes: the tabs and the rows made anew.
    void Rebuild();

private:
    // The current section is one of the scheme's: the first when it has none of that number.
    void KeepCurrentSection();
    TBuildingScheme m_scheme;
};
