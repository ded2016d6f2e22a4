#pragma once
// The product-name groups of the maintenance dialogs: a few of their values
// and steps depend on which model-table row identified the scanner (its
// product name begins with the row's), not only on its model code. Each
// group is told by the rows' codes, brands and places in the table, so the
// dialogs agree on every row and name no product themselves.
#include "device/model/CScannerInfo.h"

// The OEM-branded rows of codes 21, 23, 40 and 41: their USB identifier is
// a serial number the technician types.
bool IsSerialIdProduct(const CScannerInfo& scanner);
// The OEM-branded rows of codes 40, 41, 45, 57 and 58: shipped to a fixed
// destination.
bool IsFixedDestinationProduct(const CScannerInfo& scanner);
// The OEM-branded rows of codes 57 and 58: their first destination is
// shipped as "Others".
bool IsOthersDestinationProduct(const CScannerInfo& scanner);
// The second, third and fourth maker-branded rows of code 58, in table
// order: sold to one destination only.
bool IsSingleDestinationCode58Product(const CScannerInfo& scanner);
// The OEM-branded rows of code 45.
bool IsCode45OemProduct(const CScannerInfo& scanner);
