/*
 * Turns LOGFONTA records into Qt fonts and back, and manages the handle a CFont holds. CreateFontA
 * and CreatePointFont only fill a record and pass it to CreateFontIndirect, the one place that
 * allocates the handle. The record and the font built from it stay together until DeleteObject
 * frees both, so GetLogFont answers from the stored record while drawing code takes the font
 * through QFontOf.
 */
#include "platform/ui/Font.h"

#include <QFontMetrics>

#include <algorithm>
#include <cstring>

#include "platform/ui/WndImpl.h"

using namespace ui_detail;

// The object behind an HFONT: the record as asked for, its face name cut to fit, and the font made
// from it. The CFont that created it owns it.
struct HFONT__ {
    LOGFONTA logFont;
    QFont font;
};

namespace {

// Far beyond any real font, and within what font metrics can hold: their
// ascent overflows at 16384 pixels, and tall scripts rise above the em.
// Holding every height to it also keeps its sign change and scaling from
// overflowing.
constexpr int kMaxPixelSize = 8192;

}  // namespace

namespace ui_detail {

QFont FontFromLogFont(const LOGFONTA& lf) {
    EnsureApplication();
    QFont font;
    // The face may fill all 32 bytes without a terminator, so the length is bounded.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    font.setFamily(ToQt(face.empty() ? "MS Shell Dlg" : face));
    int pixels;
    if (lf.lfHeight < 0) {
        // Widened before the sign change, since the lowest 32-bit value has no positive
        // counterpart.
        pixels = static_cast<int>(std::min<long long>(-static_cast<long long>(lf.lfHeight), kMaxPixelSize));
    } else if (lf.lfHeight > 0) {
        // A cell height: find the character height whose cell is that tall.
        const int height = std::min<int>(lf.lfHeight, kMaxPixelSize);
        // The first guess uses the cell height as the character height, then scales by the cell it
        // gave: asked for 20, a probe with a cell of 25 leads to 20 * 20 / 25 = 16 pixels.
        QFont probe = font;
        probe.setPixelSize(height);
        int cell = QFontMetrics(probe).height();
        pixels = cell > 0 ? std::max(1, MulDiv(height, height, cell)) : height;
    } else {
        // Height 0 means the default of 8 points, about 11 pixels at 96 dpi.
        pixels = MulDiv(8, ScreenLogPixels(), 72);
    }
    font.setPixelSize(std::clamp(pixels, 1, kMaxPixelSize));
    // Weight 0 means "don't care" and leaves Qt's default weight.
    if (lf.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Stretch is a percentage of the natural width, so it is measured only once size, weight and
    // slant are set: width 6 against a natural 8 gives 75.
    if (lf.lfWidth > 0) {
        int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) font.setStretch(static_cast<int>(std::clamp(100LL * lf.lfWidth / natural, 1LL, 4000LL)));
    }
    return font;
}

// The height comes out negative, as a character height. A font sized in points reports no pixel
// size, so its points, cut to a whole number, are converted. Stretch is not carried back: lfWidth
// stays 0.
LOGFONTA LogFontFromFont(const QFont& font) {
    LOGFONTA lf{};
    lf.lfHeight = font.pixelSize() > 0 ? -font.pixelSize() : -MulDiv(static_cast<int>(font.pointSizeF()), ScreenLogPixels(), 72);
    lf.lfWeight = font.weight() == QFont::Normal ? FW_NORMAL : static_cast<LONG>(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::string face = FromQt(font.family());
    // Copying at most 31 bytes into the zeroed record leaves the last byte as terminator.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return lf;
}

// The reference is good until the font's DeleteObject; a font not yet created yields one shared
// default.
const QFont& QFontOf(const CFont& font) {
    static const QFont none;
    return font.m_hObject ? font.m_hObject->font : none;
}

}  // namespace ui_detail

CFont::CFont() = default;

CFont::~CFont() { DeleteObject(); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* logFont) {
    if (!logFont || m_hObject) return FALSE;  // the framework refuses a second creation
    auto* impl = new HFONT__{*logFont, QFont()};
    // The face field may arrive without its terminator: keep at most 31 bytes.
    size_t n = strnlen(logFont->lfFaceName, LF_FACESIZE);
    if (n >= LF_FACESIZE) n = LF_FACESIZE - 1;
    std::memset(impl->logFont.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(impl->logFont.lfFaceName, logFont->lfFaceName, n);
    impl->font = FontFromLogFont(impl->logFont);
    m_hObject = impl;
    return TRUE;
}

BOOL CFont::CreateFontA(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                        BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                        BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CFont::CreatePointFont(int pointSizeTenths, LPCSTR faceName) {
    LOGFONTA lf{};
    // 720 is 72 points per inch times ten: 90 tenths at 96 dpi give a height of -12.
    lf.lfHeight = -MulDiv(pointSizeTenths, ScreenLogPixels(), 720);
    lf.lfCharSet = DEFAULT_CHARSET;
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Clearing the handle lets the same object be created again.
BOOL CFont::DeleteObject() {
    if (!m_hObject) return FALSE;
    delete m_hObject;
    m_hObject = nullptr;
    return TRUE;
}

int CFont::GetLogFont(LOGFONTA* logFont) const {
    if (!logFont || !m_hObject) return 0;
    *logFont = m_hObject->logFont;
    return static_cast<int>(sizeof(LOGFONTA));
}
