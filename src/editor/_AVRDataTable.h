#pragma once
// The AVR data table: the six sections of a page's data table, in the
// order the data block keeps them: SRAM variables, named working
// registers, EEPROM variables with their initial values, names for I/O
// registers, names for I/O bits, and constants.

#include "editor/_DataTable.h"

class TAVRDataTable : public TDataTable {
public:
    TAVRDataTable(const TModelContext& ctx, TDB& db, TEStr& estr, const TWPage& wpage, TXStr& xstr,
        TDataTableSearch& search);
};
