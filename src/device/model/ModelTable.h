#pragma once
// The model table: which model code a scanner is, told by the start of its
// inquiry product identification. Everything model-dependent rests on it.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// Inquiry product identifications are 16 characters.
constexpr size_t PRODUCT_ID_LEN = 16;

// Whose brand a row's product is sold under: the maker's own, or an OEM
// partner's. Some maintenance decisions tell the rows of one code apart by
// it (and by a row's place among the rows of its code and brand).
enum class RowBrand : BYTE { Maker, Oem };

// One row: a product name (at most 13 characters), its model code and its
// brand. Several rows may carry one code; the first row whose name begins a
// product identification wins, so a row whose name begins with the name of an
// earlier row is reached only through the device-class correction.
struct ModelTableRow {
    std::string_view name;
    BYTE modelCode;
    RowBrand brand = RowBrand::Maker;
};

// An older identification of the maker's scanners (beginning "TQ ", padded to
// 16 characters) and the product name it is rewritten to before the lookup.
struct ProductIdPair {
    std::string_view productId;
    std::string_view name;
};

// The whole table in lookup order.
std::span<const ModelTableRow> GetModelTable();

// The 14 rewrites of older product identifications.
std::span<const ProductIdPair> GetProductIdNormalisation();

// Short lists of product names that a few decisions test (a name "is on" a
// list when the product name begins with it): OEM rows of codes 57, 58, 45
// and of codes 41, 40; and the OEM names for which simulation reports no
// flatbed option unit.
extern const std::array<std::string_view, 3> OemNameListA;
extern const std::array<std::string_view, 2> OemNameListB;
extern const std::array<std::string_view, 16> SimulationOemNameList;

// The product name begins with one of the list's names (case-sensitive).
bool IsOnNameList(std::string_view productName, std::span<const std::string_view> list);

// The first 16 characters of `source` (up to its first zero byte), rewritten
// when they begin "TQ " and one of the normalisation pairs' identifications
// is a prefix of them: the pair's name then replaces the start, the rest of
// the 16 characters stays.
std::string NormalizeProductId(std::string_view source);

// The product identification of an inquiry reply (bytes 16-31) as text: the
// 16 bytes up to the first zero byte, seen in place (valid while the reply
// is).
std::string_view InquiryProductId(const BYTE* inquiry);

// The first row whose name is a prefix of `productName`, or null.
const ModelTableRow* FindModelRow(std::string_view productName);

// The place of a row among the rows of its code and brand, in table order
// (1 for the first); 0 for a row that is not the table's.
int BrandRank(const ModelTableRow& row);

// Identification's lookup: the 16 product-identification bytes, normalised,
// give the first matching row; 0 when no row matches.
BYTE FindModelCodeForProductId(std::string_view productId);

// The product name a model code is known by (its first row); empty for a
// code that no row carries.
std::string_view GetModelName(BYTE modelCode);
