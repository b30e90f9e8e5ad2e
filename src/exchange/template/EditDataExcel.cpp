/*
 * Supplies template editor record ids from the data module's generator, marking failure on 0.
 */
#include "exchange/template/EditDataExcel.h"

#include "core/data/Data.h"

qint64 TEditDataExcel::NewExcelId() {
    TDM* dm = TDM::instance();
    const qint64 id = dm ? dm->GenExcelTemplateId() : 0;
    if (id == 0)
        Failed = true;
    return id;
}

void TEditDataExcel::NewId() {
    RecordId = NewExcelId();
}
