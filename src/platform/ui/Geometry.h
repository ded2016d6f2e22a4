/*
 * Plain records for points, sizes and rectangles, each with a derived class that adds
 * construction, comparison and arithmetic. The classes add no data and convert implicitly from
 * their records, so the two kinds mix freely in calls. Nothing here puts a rectangle's edges in
 * order: one whose right lies left of its left keeps its negative width until the caller changes
 * it.
 */
#pragma once
// Points, sizes and rectangles in pixels, as the dialog framework has them:
// a rectangle's right and bottom lie just outside it.
#include <algorithm>

#include "platform/WinTypes.h"

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CPoint : public POINT {
public:
    constexpr CPoint() : POINT{0, 0} {}
    constexpr CPoint(int px, int py) : POINT{px, py} {}
    constexpr CPoint(const POINT& p) : POINT(p) {}
    constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
};

class CSize : public SIZE {
public:
    constexpr CSize() : SIZE{0, 0} {}
    constexpr CSize(int w, int h) : SIZE{w, h} {}
    constexpr CSize(const SIZE& s) : SIZE(s) {}
    constexpr bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
    constexpr CRect() : RECT{0, 0, 0, 0} {}
    constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    constexpr CRect(const RECT& r) : RECT(r) {}
    // Right and bottom are position plus size: a 30 by 20 size at (10, 10) ends at (40, 30).
    constexpr CRect(CPoint topLeft, CSize size)
        : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    // Negative when the edges are reversed; check IsRectEmpty before using it as a size.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    // Integer division drops the half: edges 10 and 15 give 12.
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Reversed edges count as empty too, not just equal ones.
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Left and top are inside, right and bottom are not, so rectangles that share an edge never
    // both contain a point.
    constexpr bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
    constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    constexpr void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    // Each side moves, so the width grows by twice dx: 100 inflated by 5 becomes 110.
    constexpr void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
    // Deflating by more than half the size reverses the edges: width 4 deflated by 3 becomes -2.
    constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // Shifts all four edges alike, so the size is kept.
    constexpr void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    constexpr bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    // Lets a CRect be passed where a rectangle pointer is expected. The pointer is to this object
    // itself, so writes through it change the rectangle and it is valid only as long as the object
    // lives.
    constexpr operator LPRECT() { return this; }
    constexpr operator LPCRECT() const { return this; }
};
