/*
 * Lays out the About box and fills it when it opens. The template gives the controls and their
 * built-in texts, and kTexts names the language file's entry for each of them. OnInitDialog
 * applies the language file first and then sets what is known only at run time: the program's
 * name, its icon and the two versions. The service mode flag is read only there, so changing it
 * while the dialog is open has no effect on it.
 */
#include "app/CAboutDlg.h"

#include <iterator>

#include "app/AppResource.h"
#include "app/Environment.h"
#include "resources/StringIds.h"

// The empty texts are the icon and the two version fields, which OnInitDialog fills. A control
// added here also needs a row in kTexts, or the loop over the language file's entries passes it
// by.
const DialogTemplate CAboutDlg::kTemplate = {
    "IDD_ABOUTBOX", IDD_ABOUTBOX, 340, 250, "About", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_ABOUT_ICON, DlgCtl::Static, "", 14, 14, 21, 20, SS_CENTERIMAGE},
        {IDC_STATIC_ABOUT_NAME, DlgCtl::Static, "Harrowfeld", 48, 14, 278, 10, SS_NOPREFIX},
        {IDC_STATIC_VERSION_TITLE, DlgCtl::Static, "Version", 48, 30, 50, 8},
        {IDC_STATIC_VERSION, DlgCtl::Static, "", 102, 30, 120, 8, SS_NOPREFIX},
        {IDC_STATIC_LANTOOL_NAME, DlgCtl::Static, "Network Scanner Setting Tool", 48, 44, 140, 8},
        {IDC_STATIC_LANTOOL_VERSION_TITLE, DlgCtl::Static, "Version", 192, 44, 40, 8},
        {IDC_STATIC_LANTOOL_VERSION, DlgCtl::Static, "", 236, 44, 90, 8, SS_NOPREFIX},
        {IDC_STATIC_COPYRIGHT, DlgCtl::Static, "Copyright (C) Morvessan. All rights reserved.", 48, 58, 278, 8,
         SS_NOPREFIX},
        {IDC_STATIC_1, DlgCtl::Static, "This Software is designed for", 14, 78, 312, 8},
        {IDC_STATIC_2, DlgCtl::Static, "QV-3000 and QV-4000 series", 24, 90, 302, 8},
        {IDC_STATIC_3, DlgCtl::Static, "QV-5000 series", 24, 100, 302, 8},
        {IDC_STATIC_4, DlgCtl::Static, "QV-6000 series", 24, 110, 302, 8},
        {IDC_STATIC_5, DlgCtl::Static, "QV-7000 series", 24, 120, 302, 8},
        {IDC_STATIC_6, DlgCtl::Static, "QV-8000 and QV-9000 series", 24, 130, 302, 8},
        {IDC_STATIC_7, DlgCtl::Static, "QV-FB640 and QV-FB650 flatbed option units", 24, 140, 302, 8},
        {IDC_STATIC_IJG, DlgCtl::Static,
         "This software is based in part on the work of the Independent JPEG Group.\n"
         "zlib: Copyright (C) 1995-2017 Jean-loup Gailly and Mark Adler.",
         14, 160, 312, 56, SS_NOPREFIX | SS_SUNKEN},
        {IDOK, DlgCtl::PushButton, "OK", 145, 226, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};

// The language file's section of this dialog: title and font first, then
// one row per control, each keyed by the control id's own name.
#define ROW(id) _res_def{id, "IDD_ABOUTBOX", #id}
// The order of the first two rows matters: OnInitDialog takes the title from index 0 and the font
// from index 1, and treats everything from index 2 on as a control.
const _res_def CAboutDlg::kTexts[] = {
    _res_def{0, "IDD_ABOUTBOX", "ID_TITLE"},
    _res_def{0, "IDD_ABOUTBOX", "ID_FONT"},
    ROW(IDC_STATIC_ABOUT_ICON), ROW(IDC_STATIC_ABOUT_NAME), ROW(IDC_STATIC_VERSION_TITLE),
    ROW(IDC_STATIC_VERSION), ROW(IDC_STATIC_LANTOOL_NAME), ROW(IDC_STATIC_LANTOOL_VERSION_TITLE),
    ROW(IDC_STATIC_LANTOOL_VERSION), ROW(IDC_STATIC_COPYRIGHT), ROW(IDC_STATIC_1), ROW(IDC_STATIC_2),
    ROW(IDC_STATIC_3), ROW(IDC_STATIC_4), ROW(IDC_STATIC_5), ROW(IDC_STATIC_6), ROW(IDC_STATIC_7),
    ROW(IDC_STATIC_IJG), ROW(IDOK),
};
#undef ROW
// Taken from the array itself, so a new row is covered by the loop without a second change.
const int CAboutDlg::kTextCount = static_cast<int>(std::size(kTexts));

CAboutDlg::CAboutDlg() : CDialog(kTemplate, nullptr) {}

BOOL CAboutDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    // The font comes first because the title call and every control call below take both the font
    // and this flag.
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // The program's name is the title and the name line.
    const std::string name = ini.LoadStringEX(m_bServiceMode ? IDS_APP_NAME : IDS_QUILLSTAVEN);
    // Set after the language file's rows, which also cover the title and the name line and would
    // otherwise replace the name.
    SetWindowText(name);
    SetDlgItemText(IDC_STATIC_ABOUT_NAME, name);
    // The icon resource by its id, as the main window's; the picture control shows it.
    const UINT iconId = m_bServiceMode ? IDR_MAINFRAME : IDR_MAINFRAME_USER;
    if (CWnd* picture = GetDlgItem(IDC_STATIC_ABOUT_ICON))
        picture->SetIcon(LoadIcon(iconId), TRUE);
    SetDlgItemText(IDC_STATIC_VERSION, GetOwnFileVersion());

    const std::string toolVersion = GetLanToolVersion();
    // An empty version stands for a tool that is not there; its three controls are then hidden and
    // disabled together, so no label is left without its value.
    const BOOL tool = toolVersion.empty() ? FALSE : TRUE;
    for (UINT id : {IDC_STATIC_LANTOOL_NAME, IDC_STATIC_LANTOOL_VERSION_TITLE, IDC_STATIC_LANTOOL_VERSION}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->ShowWindow(tool ? SW_SHOW : SW_HIDE);
            control->EnableWindow(tool);
        }
    }
    if (tool) SetDlgItemText(IDC_STATIC_LANTOOL_VERSION, toolVersion);
    return TRUE;
}
