#pragma once
// Resource ids of the shading dialogs. Several names may share a number
// with controls of other dialogs.
#include "platform/WinTypes.h"

// The shading data dialog (Get and Put): section "IDD_DLG_SHADING_DATA".
constexpr UINT IDD_DLG_SHADING_DATA = 169;
constexpr UINT IDC_STATIC_SH_DATA_VETR_TITLE = 1355;  // the version group
constexpr UINT IDC_STATIC_300DPI = 1356;
constexpr UINT IDC_STATIC_600DPI = 1357;
constexpr UINT IDC_STATIC_300DPI_VER = 1358;
constexpr UINT IDC_STATIC_600DPI_VER = 1085;
constexpr UINT IDC_BUTTON_GET = 1267;
constexpr UINT IDC_BUTTON_PUT = 1268;
constexpr UINT IDC_BUTTON_CONV_TO = 1269;
constexpr UINT IDC_CHECK_USE_USER_SHADING = 1270;
constexpr UINT IDC_STATIC_ADDRESS = 1271;
constexpr UINT IDC_BUTTON_CONV_FROM = 1272;
constexpr UINT IDC_CHECK_RAWDATA = 1273;

// The wait box shown while a long operation runs: its title and font in
// "IDD_DLG_LOADWRITE", its two controls' texts in "IDD_DLG_CLEANINGMODE".
constexpr UINT IDD_DLG_LOADWRITE = 209;
constexpr UINT IDC_STATIC_EXECUTE = 1393;  // the message line

// The resolution and paper-source choice before a shading run:
// section "IDD_DLG_SHADING_RESOL".
constexpr UINT IDD_DLG_SHADING_RESOL = 194;
constexpr UINT IDC_STATIC_PAPERSOURCE = 1059;
constexpr UINT IDC_CHECK_ADF = 1418;
constexpr UINT IDC_CHECK_FLATBED = 1004;
constexpr UINT IDC_STATIC_RESOLUTION = 1449;
constexpr UINT IDC_CHECK_300DPI = 1338;
constexpr UINT IDC_CHECK_600DPI = 1339;
constexpr UINT IDC_CHECK_600DPI_GRAY = 1340;

// The shading-sheet part numbers by model group:
// section "IDD_DLG_SHADINGSHEETINFO".
constexpr UINT IDD_DLG_SHADINGSHEETINFO = 210;
constexpr UINT IDC_LIST_INFOMATION = 1504;
