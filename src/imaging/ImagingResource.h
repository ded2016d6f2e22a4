#pragma once
// Resource ids of the image capture and sensor calibration dialogs. Several
// names may share a number with controls of other dialogs.
#include "platform/WinTypes.h"

// The CIS focus and image-sensor output dialog: section "IDD_CIS_FOCUS".
constexpr UINT IDD_CIS_FOCUS = 149;
constexpr UINT IDC_STATIC_FOCUS_DISP = 1177;  // the graph
constexpr UINT IDC_STATIC_LEVEL_100 = 1188;   // level labels beside the graph
constexpr UINT IDC_STATIC_LEVEL_50 = 1189;
constexpr UINT IDC_STATIC_LEVEL_0 = 1190;
constexpr UINT IDC_BUTTON_FOCUS_START = 1042;
constexpr UINT IDC_BUTTON_FOCUS_STOP = 1043;
constexpr UINT IDC_BUTTON_FOCUS_SAVE = 1008;
// The displayed range: Full / Partial Display, first and last pixel, the
// moves to the start, middle and end, and the range scroll bar.
constexpr UINT IDC_STATIC_DISPLAY = 1204;
constexpr UINT IDC_RADIO_FULL_DISP = 1183;
constexpr UINT IDC_RADIO_PARTIAL_DISP = 1185;
constexpr UINT IDC_STATIC_RANGE_START = 1196;
constexpr UINT IDC_EDIT_RANGE_START = 1178;
constexpr UINT IDC_SPIN_RANGE_START = 1181;
constexpr UINT IDC_STATIC_RANGE_END = 1197;
constexpr UINT IDC_EDIT_RANGE_END = 1179;
constexpr UINT IDC_SPIN_RANGE_END = 1184;
constexpr UINT IDC_BUTTON_RANGE_TO_START = 1193;
constexpr UINT IDC_BUTTON_RANGE_TO_MIDDLE = 1194;
constexpr UINT IDC_BUTTON_RANGE_TO_END = 1195;
constexpr UINT IDC_SCROLLBAR_RANGE = 1192;
constexpr UINT IDC_STATIC_PIXELS_TITLE = 1186;
constexpr UINT IDC_STATIC_PIXELS = 1187;
// Side, lines drawn, correction and gain.
constexpr UINT IDC_STATIC_SIDE = 1203;
constexpr UINT IDC_RADIO_FRONT = 1198;
constexpr UINT IDC_RADIO_BACK = 1199;
constexpr UINT IDC_CHECK_LINE_R = 1211;
constexpr UINT IDC_CHECK_LINE_G = 1212;
constexpr UINT IDC_CHECK_LINE_B = 1213;
constexpr UINT IDC_CHECK_SHADING_REVICE = 1214;
constexpr UINT IDC_STATIC_GAIN = 1215;
constexpr UINT IDC_EDIT_GAIN = 1180;
constexpr UINT IDC_SPIN_GAIN = 1191;
// Resolution, Color/Gray, offset, background and paper source.
constexpr UINT IDC_STATIC_RESOLUTION = 1206;
constexpr UINT IDC_RADIO_300DPI = 1200;
constexpr UINT IDC_RADIO_600DPI = 1201;
constexpr UINT IDC_STATIC_COLOR_MODE = 1207;
constexpr UINT IDC_RADIO_COLOR = 1202;
constexpr UINT IDC_RADIO_GRAY = 1023;
constexpr UINT IDC_STATIC_OFFSET = 1345;
constexpr UINT IDC_EDIT_OFFSET = 1346;
constexpr UINT IDC_SPIN_OFFSET = 1347;
constexpr UINT IDC_STATIC_BACKGROUND = 1058;
constexpr UINT IDC_RADIO_BACK_BLACK = 1218;
constexpr UINT IDC_RADIO_BACK_WHITE = 1244;
constexpr UINT IDC_RADIO_BACK_WHITE_LEVEL = 1264;
constexpr UINT IDC_STATIC_PAPER_SOURCE = 1059;
constexpr UINT IDC_RADIO_ADF = 1245;
constexpr UINT IDC_RADIO_FLATBED = 1262;
// Kept hidden: line cycle, test range, reference view, measurement mode,
// the reference buttons, the MTF group and the statistics panel.
constexpr UINT IDC_STATIC_LINE_CYCLE = 1317;
constexpr UINT IDC_EDIT_LINE_CYCLE = 1182;
constexpr UINT IDC_STATIC_TEST_RANGE_GROUP = 1337;
constexpr UINT IDC_RADIO_RANGE_EFFECTIVE = 1219;
constexpr UINT IDC_RADIO_RANGE_POSSIBLE = 1220;
constexpr UINT IDC_STATIC_TEST_RANGE = 1336;
constexpr UINT IDC_STATIC_REVICE_VIEW = 1210;
constexpr UINT IDC_RADIO_REVICE_STANDARD = 1221;
constexpr UINT IDC_RADIO_REVICE_WHITE = 1224;
constexpr UINT IDC_RADIO_REVICE_BLACK = 1225;
constexpr UINT IDC_STATIC_MEASURE_MODE = 1209;
constexpr UINT IDC_RADIO_MEASURE_WHITE = 1266;
constexpr UINT IDC_RADIO_MEASURE_MTF = 1267;
constexpr UINT IDC_RADIO_MEASURE_VMDK = 1282;
constexpr UINT IDC_RADIO_MEASURE_OSTRA = 1283;
constexpr UINT IDC_BUTTON_REVICE = 1216;
constexpr UINT IDC_BUTTON_REVICE_ALL_CLEAR = 1217;
constexpr UINT IDC_STATIC_MTF = 1226;
constexpr UINT IDC_STATIC_STATISTICS = 1227;
