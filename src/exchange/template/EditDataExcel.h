#pragma once

// The record binding of the template editors (sheets and blocks): ids of new rows come from
// the templates' own generator.

#include "framework/edit/EditData.h"

class TEditDataExcel : public TEditData {
public:
    using TEditData::TEditData;

    // A new id from GEN_EXCEL_TEMPLATE_ID; 0 (and Failed) when none could be made.
    qint64 NewExcelId();

protected:
    void NewId() override;
};
