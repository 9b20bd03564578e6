#include "editor/_AVRDataTable.h"

TAVRDataTable::TAVRDataTable(const TModelContext& ctx, TDB& db, TEStr& estr, const TWPage& wpage, TXStr& xstr,
    TDataTableSearch& search)
    : TDataTable(ctx, db, estr, wpage, xstr, search)
{
    AddSection("SRAM:", {"Name", "Address", "Format", "Count", "Commentary"});
    AddSection("Working registers:", {"Name", "Index", "Format", "Commentary"});
    AddSection("EEPROM:", {"Name", "Address", "Format", "Count", "Value", "Commentary"});
    AddSection("I/O registers:", {"Name", "I/O register", "Commentary"});
    AddSection("I/O bits:", {"Name", "I/O bit", "Commentary"});
    AddSection("Constants:", {"Name", "Value", "Commentary"});
}
