#pragma once
// Resource ids of the shading dialogs. Several names may share a number
// with controls of other dialogs.
#include "platform/WinTypes.h"
#include "resources/SharedControlIds.h"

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

// The two shading checkers: sections "IDD_DLG_SHADING_CHECKER" and
// "IDD_DLG_SHADING_CHECKER_3318R"; the range, graph and side controls are
// shared by both.
constexpr UINT IDD_DLG_SHADING_CHECKER = 175;
constexpr UINT IDD_DLG_SHADING_CHECKER_3318R = 1504;
constexpr UINT IDC_RADIO_DISP_MODE1 = 1200;
constexpr UINT IDC_RADIO_DISP_MODE2 = 1201;
constexpr UINT IDC_RADIO_DISP_MODE3 = 1202;
constexpr UINT IDC_RADIO_FRONT = 1198;
constexpr UINT IDC_RADIO_BACK = 1199;
constexpr UINT IDC_RADIO1 = 1183;  // whole line
constexpr UINT IDC_RADIO2 = 1185;  // partial range
constexpr UINT IDC_EDIT_START_NUM = 1178;
constexpr UINT IDC_SPIN_START_NUM = 1181;
constexpr UINT IDC_STATIC_RANGE = 1450;
constexpr UINT IDC_EDIT_END_NUM = 1179;
constexpr UINT IDC_SPIN_END_NUM = 1184;
constexpr UINT IDC_BUTTON_LEFT = 1193;
constexpr UINT IDC_BUTTON_MIDLE = 1194;
constexpr UINT IDC_BUTTON_RIGHT = 1195;
constexpr UINT IDC_CHECK_R = 1211;
constexpr UINT IDC_CHECK_G = 1212;
constexpr UINT IDC_CHECK_B = 1213;
constexpr UINT IDC_RADIO_COLOR2 = 1205;
constexpr UINT IDC_RADIO_GRAY = 1023;
constexpr UINT IDC_RADIO_300DPI2 = 1203;
constexpr UINT IDC_RADIO_600DPI2 = 1204;
constexpr UINT IDC_STATIC_FOCUS_DISP = 1177;  // the graph frame
constexpr UINT IDC_STATIC_LEVEL_100 = 1188;
constexpr UINT IDC_STATIC_LEVEL_50 = 1189;
constexpr UINT IDC_STATIC_LEVEL_0 = 1190;
constexpr UINT IDC_SCROLLBAR = 1192;
constexpr UINT IDC_STATIC_START_DISP = 1186;
constexpr UINT IDC_STATIC_END_DISP = 1187;
constexpr UINT IDC_STATIC_MAX_DIFF_R_TITLE = 1285;
constexpr UINT IDC_STATIC_MAX_DIFF_R = 1287;
constexpr UINT IDC_STATIC_MAX_DIFF_G_TITLE = 1289;
constexpr UINT IDC_STATIC_MAX_DIFF_G = 1290;
constexpr UINT IDC_STATIC_MAX_DIFF_B_TITLE = 1291;
constexpr UINT IDC_STATIC_MAX_DIFF_B = 1292;
constexpr UINT IDC_STATIC_NUM_DIFF_R_TITLE = 1293;
constexpr UINT IDC_STATIC_NUM_DIFF_R = 1294;
constexpr UINT IDC_STATIC_NUM_DIFF_G_TITLE = 1295;
constexpr UINT IDC_STATIC_NUM_DIFF_G = 1296;
constexpr UINT IDC_STATIC_NUM_DIFF_B_TITLE = 1297;
constexpr UINT IDC_STATIC_NUM_DIFF_B = 1298;
constexpr UINT IDC_STATIC_MEDIAN_WIDTH__TITLE = 1299;
constexpr UINT IDC_STATIC_MEDIAN_WIDTH = 1230;
constexpr UINT IDC_STATIC_THRESHOLD__TITLE = 1231;
constexpr UINT IDC_STATIC_THRESHOLD = 1232;
constexpr UINT IDC_BUTTON_INFO = 1009;
constexpr UINT IDC_CHECK_SHADING_CORRECTION = 1390;

// The adjustment runner's box: section "IDD_DLG_ADJUSTING".
constexpr UINT IDD_DLG_ADJUSTING = 133;
constexpr UINT IDC_STATIC_ADJUST = 1004;  // the one status line

// The user shading dialog: section "IDD_USER_SHADING".
constexpr UINT IDD_USER_SHADING = 148;
constexpr UINT IDC_BUTTON_SHADING_START = 1071;
constexpr UINT IDC_BUTTON_SHADING_DEFAULT = 1172;
