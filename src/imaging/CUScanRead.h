#pragma once
// Scans pages through the scanner's own transport and keeps them as bitmaps,
// one per side: sets the window, starts the scan, reads the lines of front
// and back as the scanner delivers them, and saves or loads the pages as
// BMP files. An owner builds one on its stack for one procedure, sets the
// few fields it needs, calls one scan and reads the pages, the counts or
// the line searches.
//
// Pages keep the scanner's line order: row 0 is the first scanned line
// (FlipPages turns them into viewing order). Every scanner command goes
// through the command functions; the scan blocks, pumping the owner
// window's messages between reads.
#include <optional>
#include <string>
#include <vector>

#include "imaging/Dib.h"
#include "platform/WinTypes.h"

class CScannerInfo;
class CWnd;

class CUScanRead {
public:
    // `info` is the session's scanner (not owned); `owner` is the window whose
    // messages are handled while reading, or null.
    CUScanRead(CScannerInfo* info, CWnd* owner);
    ~CUScanRead();
    CUScanRead(const CUScanRead&) = delete;
    CUScanRead& operator=(const CUScanRead&) = delete;

    // ---- Set by the owner before a scan
    int m_resolution = 400;      // X and Y resolution of page scans, dpi
    DWORD m_windowWidth = 9922;  // width of page-scan windows, 1/1200 inch
    int m_bothSides = 0;         // windows 0 and 0x80, both sides into two pages
    int m_frontOnly = 1;         // 0: the back side is wanted too (or alone)
    int m_flatbed = 0;           // the window is a flatbed window of the option unit
    int m_saveImages = 0;        // save the pages as BMP files after each scan
    int m_flatbedSave = 0;       // save the image of a flatbed window scan
    int m_lineDivisor = 1;       // shading-sheet scans use resolution / divisor as Y resolution
    std::string m_imageFolder;   // folder of saved BMP files; empty: the ScanLog work folder

    // ---- What a scan leaves
    // Empty when absent. The back page exists only when the two-page rule holds.
    Dib m_frontPage;
    Dib m_backPage;
    Dib m_frontWorkPage;
    Dib m_backWorkPage;
    WORD m_topOffset = 0;        // lines skipped at the start of a back-side binary scan
    DWORD m_pixels = 0;          // pixels per line of the pages
    DWORD m_bytesPerLine = 0;    // bytes of one scanned line as the scanner sends it
    DWORD m_rowStride = 0;       // bytes of one page row
    DWORD m_lines = 0;           // lines of the pages
    std::string m_lastImageName; // file name of the last time-stamped BMP file written

    // ---- Shading-sheet averaging results (one entry per pixel of the page width)
    struct SheetArea {
        LONG top = 0;
        LONG bottom = 0;
        LONG left = 0;
        LONG right = 0;
    };
    int m_pageWidth = 0;
    SheetArea m_frontArea;
    SheetArea m_backArea;
    std::vector<DWORD> m_colorAverages[6];  // front red, green, blue, back red, green, blue
    std::vector<DWORD> m_grayAverages[2];   // front, back

    // ---- Scans: 1 done, 0 failed (a failed command has shown its message)
    // A 1-bit page (model codes 12 and above) inside the caller's reservation:
    // `reserved` is the caller's flag in and the flag valid afterwards out (0
    // after every failure). `buffer` of `size` bytes carries the reads.
    int ScanPage(BYTE* buffer, DWORD size, int frontOnly, int flatbed, int* reserved);
    // A 1-bit page of model codes 1-10 in a device session of its own.
    int ScanPageBinary(int frontOnly);
    // A flatbed window of the option unit, rows in viewing order.
    int ScanWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits);

    // ---- Shading sheet: a white sheet inside a dark border, averaged per column
    // Scans the sheet in colour (24 bits) or grey (8 bits), both sides when
    // the scanner has two, and averages it into the arrays below. The colour
    // scan works inside the caller's reservation as ScanPage does (`reserved`
    // may be null: the scan then gives back what it reserved). 1 when the
    // sheet was found and averaged on every side read.
    int ScanShadingSheetColor(BYTE* buffer, DWORD size, int resolution, int* reserved);
    int ScanShadingSheetGray(BYTE* buffer, DWORD size, int resolution);
    // Finds the sheet on the pages held and fills the arrays of the kind
    // (AllocAverages first) with each column's mean over the sheet's rows.
    // 0 when the sheet is not found, or the pages cannot be averaged: no
    // front page, a depth other than the kind's, too few rows, arrays that
    // do not match the page, a resolution or offset out of range.
    int AverageShadingSheet(int color, int xResolution, int yResolution, int lineOffset);
    // Pointers into the arrays (null when not allocated) and their length.
    void GetColorAverages(DWORD** frontRed, DWORD** frontGreen, DWORD** frontBlue, DWORD** backRed,
                          DWORD** backGreen, DWORD** backBlue, int* count);
    void GetGrayAverages(DWORD** front, DWORD** back, int* count);
    // Zero-filled arrays of the kind, one entry per pixel of the front page;
    // 0 without a front page or when the memory cannot be had.
    int AllocAverages(int color);
    void FreeAverages(int color);

    // ---- The steps of a scan
    // Window 0 and, unless only the front or a flatbed is wanted, window 0x80.
    int SetScanWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits,
                      int bothSides, BYTE compression);
    int SetFlatbedWindow(int xResolution, int yResolution, DWORD width, DWORD length, int bits);
    int ResetScanWindow();
    // Reads the page size, allocates the pages and starts the scan; `retry`
    // is set when the caller is to start again from the window. A page size
    // the window cannot have is refused as a failed read (the scanner
    // released, the session ended); a back page is made only when the
    // window asked for both sides of a scanner that has two.
    int StartScan(int* retry, int* reserved, int bits);
    // SCAN, then the page size (refused as StartScan refuses it) and the
    // back sensor's offset.
    int StartScanBinary();
    // The page size the scanner gives again after a scan (its pixels per
    // line and lines), held to the window as StartScan holds the one before
    // it and to the pixels per line the pages were made for: 1 when it
    // passes; else 0, refused as a failed read (the scanner released, the
    // session ended).
    int TakePageSizeAfterScan(DWORD pixelsPerLine, DWORD lines);
    // Reads every line of the page(s) into the pages; the headers end with the
    // page size the scanner reports after the scan.
    int ReadImageData(BYTE* buffer, DWORD size, int resolution, int bits, int bothSides);
    int ReadBinaryPage();

    // ---- Pages
    // A page holds the line count and 80 rows more (a binary page 20); lines
    // beyond that are dropped. 0 when the memory cannot be had (the pages are
    // then empty).
    int AllocPages(DWORD pixels, DWORD lines, int bits, BOOL withBack);
    int AllocWorkPages(DWORD pixels, DWORD lines, int bits, BOOL withBack);
    int AllocBinaryPage(DWORD pixels, DWORD lines);
    void FreePages();
    void FreeWorkPages();
    // Describes the page as pixels × lines at the resolution; false when the
    // depth differs or the rows would not fit the page.
    static bool FillDibHeader(Dib& page, DWORD pixels, DWORD lines, int resolution, int bits);
    // A back page is kept: two scanning sides, no flatbed window, not model 44.
    bool HasTwoPages() const;
    // The window whose messages are handled while reading, or null.
    CWnd* Owner() const { return m_pOwner; }
    int GetPixels() const { return static_cast<int>(m_pixels); }
    int GetLines() const { return static_cast<int>(m_lines); }

    // ---- BMP files ("testFront.bmp"/"testBak.bmp", or "F"/"B" + time stamp)
    // The second file (`both`) comes from the back page, when there is one.
    void SavePagesAsBmp(int both, int timeStamp);
    void SaveWorkPagesAsBmp(int both, int timeStamp);
    // Replaces the front (side 0) or back page by the file's bitmap; 0, with
    // the page unchanged, when the file cannot be read or is no sound BMP.
    int LoadBmpPage(const std::string& path, int side);
    // The pages of simulation mode: "testFront2.bmp" and "testBak2.bmp" of
    // the ScanLog work folder.
    void LoadSimulatedPages();

    // ---- Rows and pixels
    void FlipPages();
    // Exchanges bytes 0 and 2 of every whole 3-byte group of the line.
    static void SwapRedBlue(BYTE* line, std::size_t bytes);

    // ---- Line searches on the 1-bit page
    // On the front page, or the back page when only the back is wanted and
    // both sides were read. The area (x1, y1)-(x2, y2) is inclusive, in page
    // pixels (y = row in memory order); a column (row) is black when all its
    // pixels in the area are. None when the area is empty or leaves the page,
    // the page is not 1-bit, no line is met, or a run lasts to the end of
    // the walk (FindLineRowFromBottom gives the first black row it meets).
    std::optional<LONG> FindLineColumnFromLeft(LONG x1, LONG y1, LONG x2, LONG y2) const;
    std::optional<LONG> FindLineColumnFromRight(LONG x1, LONG y1, LONG x2, LONG y2) const;
    std::optional<LONG> FindLineRowFromTop(LONG x1, LONG y1, LONG x2, LONG y2) const;
    std::optional<LONG> FindLineRowFromBottom(LONG x1, LONG y1, LONG x2, LONG y2) const;

private:
    // The window last set: its resolutions, its size in 1/1200 inch and
    // whether both sides are read into pages of their own.
    struct WindowSet {
        int xResolution = 0;
        int yResolution = 0;
        DWORD width = 0;
        DWORD length = 0;
        bool bothSides = false;
    };
    // The page size a scanner answers fits the window set and the model's
    // largest page, with what a scanner may add around them, and holds at
    // least one pixel.
    bool PageFitsWindow(DWORD pixels, DWORD lines) const;
    void SavePages(const Dib& front, const Dib& back, int both, int timeStamp,
                   const char* frontName, const char* backName);
    const Dib* SearchPage(LONG x1, LONG y1, LONG x2, LONG y2) const;
    void PumpOwnerMessages() const;

    CScannerInfo* m_pInfo;
    CWnd* m_pOwner;
    WindowSet m_window;
};
