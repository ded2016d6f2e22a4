#pragma once
// What the two shading checkers share: a graph of one line of pixels with a
// display range (whole line or a partial range set by two edits with spins,
// three buttons that move it and a scroll bar), kept in [Setup]
// ShadingGraphStart, ShadingGraphEnd and ShadingGraphDispMode between
// openings; the dotted grid; the R, G and B boxes; and resizing, where the
// graph grows with the window from the size at opening, the smallest
// allowed. Each checker adds its own controls, reads and curves.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

class CShadingGraphDialog : public CDialog {
public:
    CShadingGraphDialog(const DialogTemplate& dialogTemplate, CWnd* parent);

    CSpinButtonCtrl m_spinStart;
    CSpinButtonCtrl m_spinEnd;
    int m_nDispRange = 0;  // 0 whole line, 1 partial range
    int m_nSide = 0;       // 0 front, 1 back
    BOOL m_bShowR = 0;
    BOOL m_bShowG = 0;
    BOOL m_bShowB = 0;
    int m_nPixels = 1;     // N: pixels of the line shown
    int m_nRangeStart = 1; // 1-based, inclusive
    int m_nRangeEnd = 1;
    BOOL m_bReady = 0;     // set at the end of opening: nothing is drawn, sized or scrolled before

    // From the edits (TRUE): both must be decimal numbers within 1..N (an
    // empty edit stands for the current value) with end above start, else
    // the range stays; the graph is redrawn and the scroll bar updated.
    // To the edits (FALSE): start and end written as typed values.
    // Both then set the pixel numbers under the graph.
    void SyncRangeEdits(BOOL fromEdits);
    void UpdateRangeScrollBar();
    // The pixels the graph shows: the first index and how many. A range
    // whose end has been spun below its start holds none (count <= 0).
    void ShownRange(int& first, int& count) const;

    // The side (0 front, else back) drawn into the graph frame.
    virtual void DrawGraph(int side) = 0;
    // The points of the last drawing per colour (0 red, 1 green, 2 blue),
    // and how many of each were drawn (0 when nothing was).
    const std::vector<POINT>& GraphPoints(int colour) const { return m_points[static_cast<size_t>(colour)]; }
    int GraphPointCount() const { return m_nPointCount; }

protected:
    // The range keys of [Setup], limited to 1..N (an end below the start
    // resets the range to the whole line); written back on closing.
    void ReadRangeSetup();
    void WriteRangeSetup() const;
    // At opening, once N is known: the R, G and B boxes set, the range read
    // from [Setup] and the controls filled from the members.
    void SetUpGraphControls();
    // Spins 1..N; the range and the labels under the graph; the range's
    // controls enabled only for a partial range.
    void ApplyRangeControls();
    void SetRangeLabels();
    // Notes the window and the control positions at opening: `corner` ids
    // follow the bottom-right corner, `bottom` ids the bottom edge; the
    // graph frame grows, the level labels stay on its top, middle and
    // bottom, the scroll bar follows the bottom edge and grows in width.
    void NoteLayout(std::initializer_list<UINT> corner, std::initializer_list<UINT> bottom);
    // The save picker of the checkers' CSV files: "SC<nnnn>.csv" numbered on
    // from the name of `last` in its folder when that exists, else
    // SC0000.csv in the ScanLog work folder. TRUE with the chosen path and
    // the proposed name without ".csv"; FALSE when cancelled.
    static BOOL ChooseCheckerFile(const std::string& last, std::string& chosen, std::string& proposed);
    // The folder part of a path, up to and including its last '/'.
    static std::string FolderOf(const std::string& path);
    // The ScanLog work folder with a trailing '/'; empty when none can be had.
    static std::string ScanLogFolder();
    // The controls both checkers exchange: the spins, the display range,
    // the side and the R, G and B boxes.
    void ExchangeGraphControls(CDataExchange* dx);
    void ShowControl(UINT id, BOOL show);
    void EnableControl(UINT id, BOOL enable);
    std::string DorvikPath() const;
    // Moves the range to [start, end], each kept within 1..N, writes the
    // edits and redraws.
    void MoveRange(int start, int end);

    // Drawing: the frame's client size, the white background (grown by
    // `growX`, `growY` pixels), the ten dotted horizontal grid lines.
    static void PaintBackgroundAndRows(CDC& dc, long long width, long long height, int growX, int growY);
    // Vertical grid lines whose spacing grows fivefold until they are at
    // least ten pixels apart.
    static void PaintStepColumns(CDC& dc, long long width, long long height, long long points);
    // Vertical grid lines every s points, s the first from 1 (at most 100)
    // that puts them more than 19.5 pixels apart.
    static void PaintPointColumns(CDC& dc, long long width, long long height, long long points);
    static void PaintHorizontalLine(CDC& dc, long long width, int y, COLORREF colour);
    // Draws the colours' points [0, count) with solid one-pixel pens.
    void PaintCurves(CDC& dc, const std::array<bool, 3>& draw, const std::array<COLORREF, 3>& colours, int count);
    std::array<std::vector<POINT>, 3> m_points;
    int m_nPointCount = 0;

    // The scroll bar stays hidden for the whole line whatever the range.
    BOOL m_bScrollBarForPartialOnly = 0;
    BOOL m_bPainting = 0;

    // Close: the range kept for the next opening, once it has been set up.
    void OnCancel() override;
    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* info) override;
    void OnHScroll(UINT sbCode, UINT pos, CScrollBar* scrollBar) override;

    void OnButtonLeft();
    void OnButtonMidle();
    void OnButtonRight();
    void OnCheckR();
    void OnCheckG();
    void OnCheckB();
    void OnDeltaposSpinStartNum(NMHDR* header, LRESULT* result);
    void OnDeltaposSpinEndNum(NMHDR* header, LRESULT* result);
    void OnChangeEditNum();
    void OnKillfocusEditNum();

    static const MessageMap<CShadingGraphDialog> kRangeMessages;

private:
    struct Layout {
        int clientWidth = 0;
        int clientHeight = 0;
        int windowWidth = 0;
        int windowHeight = 0;
        std::vector<std::pair<UINT, CRect>> controls;
        std::vector<UINT> corner;
        std::vector<UINT> bottom;
    };
    Layout m_layout;
    BOOL m_bWritingEdits = 0;
};
