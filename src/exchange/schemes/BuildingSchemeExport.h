#pragma once

#include <QString>

class QWidget;
class TBuildingScheme;
class TBuildingSection;
class TExcelApp;

// A building scheme into a new workbook: a sheet per section named by its number, laid out as
// the window's grid, a framed block of two columns by four rows per flat position filled in
// the flat's sale state.
class TBuildingSchemeExport {
public:
    // The window is the parent of the boxes.
    explicit TBuildingSchemeExport(QWidget* window);
    ~TBuildingSchemeExport();

    // Failures are logged and shown here; false after one.
    bool Export(const TBuildingScheme& scheme);

    // The section's rows as one tab-separated text: its title, then four lines per floor from
    // the top floor down.
    static QString SectionText(const TBuildingSection& section);

private:
    void ExportSection(TExcelApp& excel, const TBuildingSection& section, const QString& address);
    void FormatSection(TExcelApp& excel, const TBuildingSection& section);

    QWidget* m_window;
};
