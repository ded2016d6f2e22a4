/*
 * Shows the scanner's keys and sensors live by polling its status bytes and turning single bits
 * into on/off rows. A table built once gives each model code a Family: the status read to use, the
 * byte and mask behind each row, and the rows to hide or grey. OnInitDialog prepares the rows,
 * reads once and starts the timer; OnTimer repeats UpdateKeyStates and re-arms itself only after a
 * good read. m_status and m_extra keep the last good reading, from which the rows are drawn. Codes
 * 84 and 85 take their own path, where all rows are hidden and the listed ones shown again.
 */
#include "dialogs/selftest/CUDlgKeyTest.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "device/commands/SensorReadCommands.h"
#include "device/model/ModelCodeSet.h"
#include "dialogs/selftest/KeyTestTexts.h"
#include "dialogs/selftest/TestResource.h"
#include "resources/GetOnOffText.h"
#include "resources/StringIds.h"

namespace {

// Which status functions one poll calls.
enum class Read {
    Status,       // bytes 0-3
    StatusExtra,  // bytes 0-3, then byte 0 of the extra status page
    Maint,        // bytes 0-4, in maintenance operation mode
    Ex,           // bytes 0-5
};

// Where a row's value comes from.
enum class Source { Bit, Extra, Size, Bits };

// One line of a family's list: row indexes kRows and byte indexes m_status. The byte must be one
// that the family's Read fills, so a row on byte 4 needs Maint or Ex and a row on byte 5 needs Ex;
// otherwise it would show a byte the poll does not refresh. The mask counts for Bit and Extra
// rows; Size and Bits rows pass the whole byte on.
struct RowSource {
    int row;
    UINT label;  // 0: the row keeps its own title
    Source source;
    int byte;
    BYTE mask;
    bool greyed;  // the title stays disabled; the value is still shown
};

// The row keeps its title. It is on when the masked bit is set: for B(19, 1, 0x80), a status byte
// 1 of 0x81 masks to 0x80, so row 19 reads on.
constexpr RowSource B(int row, int byte, BYTE mask) { return {row, 0, Source::Bit, byte, mask, false}; }
// The title is replaced as well, because one row can stand for different parts: row 4 is the
// start/stop key for code 22 and the continue key for code 23.
constexpr RowSource L(int row, UINT label, int byte, BYTE mask) { return {row, label, Source::Bit, byte, mask, false}; }
constexpr RowSource G(int row, UINT label, int byte, BYTE mask) { return {row, label, Source::Bit, byte, mask, true}; }
// The byte index is not used for this source. The value is bit 0x01 of m_extra, which only a
// StatusExtra read refreshes, so these rows belong in families with that read.
constexpr RowSource X(int row, UINT label) { return {row, label, Source::Extra, 0, 0x01, false}; }
// Byte 3 goes whole to FormatSizeDetectorText; the mask is not applied.
constexpr RowSource SZ(int row) { return {row, 0, Source::Size, 3, 0xFF, false}; }
// Byte 4 goes whole to FormatSensorBitsText together with the family's bitOrder, so a family that
// lists such a row must also give an order.
constexpr RowSource BITS(int row, UINT label, bool greyed = false) { return {row, label, Source::Bits, 4, 0xFF, greyed}; }

// The entries below are brace lists in member order, so a new member belongs at the end with a
// default, or their values shift to the wrong member. In codes, bare numbers are single codes and
// a pair in its own braces is a span: {48, {50, 53}} takes 48 and 50 to 53 but not 49, which
// shares the entry of 47.
struct Family {
    ModelCodeSet codes;
    Read read;
    std::vector<RowSource> rows;
    std::vector<int> hidden;  // rows shown neither title nor value
    std::vector<BYTE> bitOrder;
    bool table = false;  // codes 84 and 85: their own row table
};

// Works on its own copy, so the shared base list is unchanged. It adds and sorts by row but does
// not replace: a row number already present would end up listed twice, so callers take the old
// entry out with Without first.
std::vector<RowSource> Join(std::vector<RowSource> rows, std::initializer_list<RowSource> more) {
    rows.insert(rows.end(), more);
    std::sort(rows.begin(), rows.end(), [](const RowSource& a, const RowSource& b) { return a.row < b.row; });
    return rows;
}
// Drops the entries whose row number is in gone, again on a copy. A number that is not in the list
// has no effect.
std::vector<RowSource> Without(std::vector<RowSource> rows, std::initializer_list<int> gone) {
    std::erase_if(rows, [&](const RowSource& r) { return std::find(gone.begin(), gone.end(), r.row) != gone.end(); });
    return rows;
}

// Masks in the order in which FormatSensorBitsText receives them for a BITS row. The order is part
// of the data: kBits57 holds the same six masks as kBits17 but begins with 0x04, and kBits22
// leaves out 0x04 and 0x20.
const std::vector<BYTE> kBits17{0x01, 0x02, 0x04, 0x08, 0x10, 0x20};
const std::vector<BYTE> kBits22{0x01, 0x02, 0x08, 0x10};
const std::vector<BYTE> kBits57{0x04, 0x02, 0x01, 0x08, 0x10, 0x20};

// Built on the first call and kept until the program ends, so the references from FamilyOf and the
// pointers from Listed stay valid. The entries are searched from the front, which makes their
// order matter where code sets overlap, and the final entry serves as the fallback.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = [] {
        // Used for codes 17 to 21, so a change here reaches both entries that take the list.
        const std::vector<RowSource> rows17{
            B(0, 1, 0x10), B(1, 1, 0x08), B(2, 1, 0x04), B(3, 1, 0x02), L(4, IDS_START_STOP_KEY, 1, 0x01),
            B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(14, 0, 0x01), B(15, 0, 0x02), B(17, 0, 0x08),
            L(19, IDS_FRONT_DOOR_SWITCH, 1, 0x80), B(20, 1, 0x20), B(21, 1, 0x40), B(22, 0, 0x10), B(24, 2, 0x80),
            L(25, IDS_DFP_HOME_SENSOR, 2, 0x40), B(26, 2, 0x20), L(27, IDS_HOPPER_LIMIT_SENSOR, 2, 0x08),
            BITS(28, IDS_BENT_PAPER_SENSOR)};
        const std::vector<RowSource> rows42{
            X(0, IDS_POWER_BUTTON), L(1, IDS_SKIP_BUTTON, 1, 0x02), L(2, IDS_SINGLETOUCH_BUTTON1, 1, 0x10),
            L(3, IDS_SINGLETOUCH_BUTTON2, 1, 0x08), L(4, IDS_SINGLETOUCH_BUTTON3, 1, 0x04),
            L(10, IDS_START_STOP_BUTTON, 1, 0x01), L(11, IDC_STATIC_PAPAER_SENSOR, 0, 0x80), B(13, 0, 0x20),
            L(19, IDS_DOOR_SENSOR, 1, 0x80)};
        // The base for three entries: 47 and 49 take it whole, 48 and 50 to 53 without some keys,
        // and 67 to 70 with the rows that depend on another read taken out. Check all three when
        // changing a row.
        const std::vector<RowSource> rows47{
            X(0, IDS_POWER_KEY), L(1, IDS_OK_KEY, 1, 0x40), L(2, IDS_RIGHT_KEY, 1, 0x20), L(3, IDS_LEFT_KEY, 1, 0x10),
            L(4, IDS_UP_KEY, 1, 0x04), L(5, IDS_DOWN_KEY, 1, 0x08), L(6, IDS_SKIP_KEY, 1, 0x02),
            L(10, IDS_START_STOP_KEY, 1, 0x01), L(11, IDC_STATIC_PAPAER_SENSOR, 0, 0x80), B(13, 0, 0x20),
            L(19, IDS_DOOR_SENSOR, 1, 0x80), L(24, IDS_PAPER_FEED_SELECT_SENSOR2, 0, 0x10)};
        // There is no row 0 here, unlike rows42: the codes that use this list are read with Ex,
        // which does not fetch the extra byte behind the power button.
        const std::vector<RowSource> rows71{
            L(1, IDS_SKIP_BUTTON, 1, 0x02), L(2, IDS_SINGLETOUCH_BUTTON1, 1, 0x10),
            L(3, IDS_SINGLETOUCH_BUTTON2, 1, 0x08), L(4, IDS_SINGLETOUCH_BUTTON3, 1, 0x04),
            L(10, IDS_START_STOP_BUTTON, 1, 0x01), L(11, IDC_STATIC_PAPAER_SENSOR, 0, 0x80), B(13, 0, 0x20),
            L(19, IDS_DOOR_SENSOR, 1, 0x80), L(24, IDS_STR_KEYTEST_AUTO_MANUAL_SELECT, 2, 0x40)};
        // Codes 84 and 85 share their rows; 85 greys other titles.
        auto rows84 = [](bool model85) {
            // Greys a title for code 85 and leaves it normal for 84. Row 10 below is chosen the
            // other way round: normal for 85, greyed for 84.
            auto k = [model85](int row, UINT label, int byte, BYTE mask) {
                return model85 ? G(row, label, byte, mask) : L(row, label, byte, mask);
            };
            // Each row here needs a label other than 0, because ShowTableRows sets the title from
            // it unconditionally. UpdateTableRows tells only Bits from the rest, so an Extra or
            // Size row would be drawn as a plain bit of m_status.
            return std::vector<RowSource>{
                k(0, IDS_KEYTEST_MENU_BUTTON_TITLE, 2, 0x08), k(1, IDS_KEYTEST_JOB_BUTTON_TITLE, 2, 0x04),
                k(2, IDS_KEYTEST_BACK_BUTTON_TITLE, 2, 0x01), k(3, IDS_KEYTEST_OK_KEY_TITLE, 1, 0x40),
                k(4, IDS_KEYTEST_UP_KEY_TITLE, 1, 0x04), k(5, IDS_KEYTEST_DOWN_KEY_TITLE, 1, 0x08),
                k(6, IDS_KEYTEST_RIGHT_KEY_TITLE, 1, 0x20), k(7, IDS_KEYTEST_LEFT_KEY_TITLE, 1, 0x10),
                L(8, IDS_SKIP_KEY, 1, 0x02), L(9, IDS_KEYTEST_STOP_START_TITLE, 1, 0x01),
                model85 ? L(10, IDS_KEYTEST_FEED_MODE_KEY, 2, 0x02) : G(10, IDS_KEYTEST_FEED_MODE_KEY, 2, 0x02),
                L(11, IDS_KEYTEST_PAPAER_TITLE, 0, 0x80), L(12, IDS_KEYTEST_WAIT_TITLE, 0, 0x40),
                L(13, IDS_KEYTEST_IMPRINTER_START_TITLE, 0, 0x04), L(14, IDS_KEYTEST_STARTING_TITLE, 0, 0x20),
                k(15, IDS_KEYTEST_SQU_R_TITLE, 0, 0x01), k(16, IDS_KEYTEST_SQU_L_TITLE, 0, 0x02),
                L(17, IDS_KEYTEST_END_TITLE, 0, 0x08), L(18, IDS_KEYTEST_DOOR_SENSOR_TITLE, 2, 0x80),
                L(19, IDS_REFERENCE_PLATE_SENSOR_FRONT, 5, 0x01), L(20, IDS_REFERENCE_PLATE_SENSOR_BACK, 5, 0x02),
                L(21, IDS_PAPER_FEED_SELECT_SENSOR2, 3, 0x01), L(22, IDS_DFP_HOME_SENSOR, 3, 0x08),
                L(23, IDS_KEYTEST_HP_POSITION_TITLE, 3, 0x02), L(24, IDS_HP_POSITION_SENSOR, 3, 0x04),
                BITS(25, IDS_BENT_PAPER_SENSOR, model85)};
        };
        std::vector<Family> f;
        f.push_back({{12, 25}, Read::Status,
                     {B(4, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(14, 0, 0x01), B(15, 0, 0x02),
                      B(17, 0, 0x08), B(19, 1, 0x80), B(23, 1, 0x10), B(25, 2, 0x40), B(26, 2, 0x20), B(27, 2, 0x10),
                      SZ(28)},
                     {}, {}});
        // Row 28 is one bit here, not the whole of byte 3 as SZ shows it. With byte 3 at 0x02, row
        // 28 reads off and row 29 reads on.
        f.push_back({{13, 28}, Read::Maint,
                     {L(4, IDS_START_STOP_KEY, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20),
                      B(14, 0, 0x01), B(15, 0, 0x02), B(17, 0, 0x08), B(19, 1, 0x80), B(23, 1, 0x10), B(25, 2, 0x40),
                      B(26, 2, 0x20), B(27, 2, 0x10), L(28, IDS_TITLE_SIZE_DETECTOR1, 3, 0x01), B(29, 3, 0x02)},
                     {}, {}});
        f.push_back({{14, 16}, Read::Status,
                     {B(4, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(14, 0, 0x01), B(15, 0, 0x02),
                      B(17, 0, 0x08), B(18, 0, 0x04), B(19, 1, 0x80), B(20, 1, 0x20), B(21, 1, 0x40), B(22, 0, 0x10),
                      B(24, 2, 0x80), B(25, 2, 0x40), B(26, 2, 0x20), SZ(28)},
                     {}, {}});
        f.push_back({{{17, 20}}, Read::Maint, rows17, {}, kBits17});
        // Same rows as 17 to 20. The difference is in rows 18 and 23, which rows17 does not list:
        // the entry above leaves them visible but greyed, this one hides them.
        f.push_back({{21}, Read::Maint, rows17, {18, 23}, kBits17});
        f.push_back({{22}, Read::Maint,
                     {L(3, IDS_CONTINUE_KEY, 1, 0x02), L(4, IDS_START_STOP_KEY, 1, 0x01), B(10, 0, 0x80),
                      B(11, 0, 0x40), B(12, 0, 0x04), B(13, 0, 0x20), L(17, IDS_EXIT_SENSOR, 0, 0x08), B(19, 1, 0x80),
                      L(25, IDS_PAPER_FEED_SELECT_SENSOR, 2, 0x80), L(26, IDS_DFP_HOME_SENSOR, 2, 0x40),
                      BITS(28, IDS_BENT_PAPER_SENSOR)},
                     {}, kBits22});
        f.push_back({{23}, Read::Maint,
                     {L(0, IDS_DUPLEX_KEY, 1, 0x20), L(1, IDS_SIMPLEX_KEY, 1, 0x10), L(2, IDS_DOWN_KEY, 1, 0x08),
                      L(3, IDS_UP_KEY, 1, 0x04), L(4, IDS_CONTINUE_KEY, 1, 0x02), B(10, 0, 0x80), B(11, 0, 0x40),
                      B(12, 0, 0x04), B(13, 0, 0x20), L(17, IDS_EXIT_SENSOR, 0, 0x08), B(19, 1, 0x80),
                      L(25, IDS_PAPER_FEED_SELECT_SENSOR, 2, 0x80), L(26, IDS_DFP_HOME_SENSOR, 2, 0x40),
                      BITS(28, IDS_BENT_PAPER_SENSOR)},
                     {18, 23}, kBits22});
        f.push_back({{26, 27}, Read::Status,
                     {B(4, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(14, 0, 0x01), B(15, 0, 0x02),
                      B(17, 0, 0x08), B(19, 1, 0x80), B(25, 2, 0x40), B(26, 2, 0x20), SZ(28)},
                     {}, {}});
        f.push_back({{29}, Read::Maint,
                     {L(4, IDS_START_STOP_KEY, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20),
                      B(14, 0, 0x01), B(15, 0, 0x02), B(17, 0, 0x08), B(19, 1, 0x80), B(25, 2, 0x40), B(26, 2, 0x20),
                      B(27, 2, 0x10), L(28, IDS_TITLE_SIZE_DETECTOR1, 3, 0x01), B(29, 3, 0x02)},
                     {}, {}});
        f.push_back({{{37, 39}}, Read::Status,
                     {L(4, IDS_START_STOP_KEY, 1, 0x01), B(10, 0, 0x80), B(13, 0, 0x20),
                      L(19, IDS_DOOR_SENSOR, 1, 0x80)},
                     {}, {}});
        f.push_back({{40, 41}, Read::Status,
                     {L(3, IDS_START_STOP_KEY, 1, 0x01), L(4, IDS_SKIP_KEY, 1, 0x02), B(10, 0, 0x80), B(13, 0, 0x20),
                      L(19, IDS_DOOR_SENSOR, 1, 0x80)},
                     {}, {}});
        f.push_back({{42}, Read::StatusExtra, rows42, {}, {}});
        // Row 1 is taken out before its greyed version goes in. With both present, Listed would
        // return whichever the sort put first, and the title could come out enabled.
        f.push_back({{43}, Read::StatusExtra, Join(Without(rows42, {1}), {G(1, IDS_SKIP_BUTTON, 1, 0x02)}), {}, {}});
        f.push_back({{45}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), B(4, 1, 0x01), B(5, 1, 0x40), B(6, 1, 0x04), B(7, 1, 0x08),
                      B(8, 1, 0x20), B(9, 1, 0x10), B(10, 0, 0x80), B(11, 0, 0x40), B(12, 0, 0x04), B(13, 0, 0x20),
                      B(14, 0, 0x01), B(15, 0, 0x02), B(17, 0, 0x08), L(19, IDS_DOOR_SENSOR, 1, 0x80),
                      L(20, IDS_REFERENCE_PLATE_SENSOR_FRONT, 5, 0x01), L(21, IDS_REFERENCE_PLATE_SENSOR_BACK, 5, 0x02),
                      L(24, IDS_HP_LITTERD_POSITION_SENSOR, 2, 0x80), L(25, IDS_DFP_HOME_SENSOR, 2, 0x40),
                      B(26, 2, 0x20), L(27, IDS_HP_POSITION_SENSOR, 2, 0x10), BITS(28, IDS_BENT_PAPER_SENSOR)},
                     {}, kBits22});
        // No BITS row, hence no bit order. Ex is still needed, because the two reference plate
        // bits are in byte 5.
        f.push_back({{46}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), B(4, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(12, 0, 0x04),
                      B(13, 0, 0x20), B(17, 0, 0x08), L(19, IDS_DOOR_SENSOR, 1, 0x80),
                      L(20, IDS_REFERENCE_PLATE_SENSOR_FRONT, 5, 0x01), L(21, IDS_REFERENCE_PLATE_SENSOR_BACK, 5, 0x02),
                      L(24, IDS_HP_LITTERD_POSITION_SENSOR, 2, 0x80), L(25, IDS_DFP_HOME_SENSOR, 2, 0x40),
                      B(26, 2, 0x20), L(27, IDS_HP_POSITION_SENSOR, 2, 0x10)},
                     {}, {}});
        f.push_back({{47, 49}, Read::StatusExtra, rows47, {}, {}});
        // Rows 1 to 3 drop out of the list but are not hidden: they appear greyed, under the
        // titles the language file gave them.
        f.push_back({{48, {50, 53}}, Read::StatusExtra, Without(rows47, {1, 2, 3}), {}, {}});
        // The same label can sit on another byte here: the door sensor is bit 0x80 of byte 2,
        // where the other entries with IDS_DOOR_SENSOR use byte 1, and the reference plate bits
        // are in byte 4 instead of 5. Copying a row from a neighbouring entry therefore needs a
        // check of its byte.
        f.push_back({{54}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), B(4, 1, 0x01), B(5, 1, 0x40), B(6, 1, 0x04), B(7, 1, 0x08),
                      B(8, 1, 0x20), B(9, 1, 0x10), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(16, 0, 0x04),
                      B(17, 0, 0x08), L(19, IDS_DOOR_SENSOR, 2, 0x80), L(20, IDS_STR_KEYTEST_POST_IMPRINTER, 2, 0x40),
                      L(21, IDS_REFERENCE_PLATE_SENSOR_FRONT, 4, 0x01), L(22, IDS_REFERENCE_PLATE_SENSOR_BACK, 4, 0x02),
                      L(23, IDS_STR_KEYTEST_AUTO_MANUAL_SELECT, 3, 0x80), B(24, 3, 0x01)},
                     {}, {}});
        f.push_back({{55, 56}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), L(4, IDS_START_STOP_KEY, 1, 0x01), B(6, 1, 0x04), B(7, 1, 0x08),
                      B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(17, 0, 0x08), L(19, IDS_DOOR_SENSOR, 1, 0x80),
                      B(23, 1, 0x10), L(24, IDS_STR_KEYTEST_AUTO_MANUAL_SELECT, 2, 0x40), B(26, 2, 0x20),
                      B(27, 2, 0x10), L(28, IDS_TITLE_SIZE_DETECTOR1, 3, 0x01), B(29, 3, 0x02)},
                     {}, {}});
        // The only entry that reaches past row 29, and all its rows carry a label because the
        // meanings differ from the built-in titles: row 4 is the enter button here, not
        // STOP/START. OnInitDialog has to reveal rows 30, 31 and 34 for these codes, which it does
        // through kFamily57.
        f.push_back({{{57, 61}}, Read::Ex,
                     {L(0, IDS_KEYTEST_MENU_BUTTON_TITLE, 2, 0x08), L(1, IDS_KEYTEST_JOB_BUTTON_TITLE, 2, 0x04),
                      L(2, IDS_KEYTEST_MANUAL_BUTTON_TITLE, 2, 0x02), L(3, IDS_KEYTEST_BACK_BUTTON_TITLE, 2, 0x01),
                      L(4, IDS_KEYTEST_ENTER_BUTTON_TITLE, 1, 0x40), L(5, IDS_KEYTEST_UP_KEY_TITLE, 1, 0x04),
                      L(6, IDS_KEYTEST_DOWN_KEY_TITLE, 1, 0x08), L(7, IDS_KEYTEST_RIGHT_KEY_TITLE, 1, 0x20),
                      L(8, IDS_KEYTEST_LEFT_KEY_TITLE, 1, 0x10), L(9, IDS_SKIP_KEY, 1, 0x02),
                      L(10, IDS_KEYTEST_STOP_START_TITLE, 1, 0x01), L(11, IDS_KEYTEST_PAPAER_TITLE, 0, 0x80),
                      L(12, IDS_KEYTEST_WAIT_TITLE, 0, 0x40), L(13, IDS_KEYTEST_IMPRINTER_START_TITLE, 0, 0x04),
                      L(14, IDS_KEYTEST_STARTING_TITLE, 0, 0x20), L(15, IDS_KEYTEST_SQU_R_TITLE, 0, 0x01),
                      L(16, IDS_KEYTEST_SQU_L_TITLE, 0, 0x02), L(17, IDS_KEYTEST_SQU_R2_TITLE, 5, 0x40),
                      L(18, IDS_KEYTEST_SQU_L2_TITLE, 5, 0x80), L(19, IDS_KEYTEST_JAM_TITLE, 0, 0x10),
                      L(20, IDS_KEYTEST_END_TITLE, 0, 0x08), L(21, IDS_KEYTEST_DOOR_SENSOR_TITLE, 2, 0x80),
                      L(22, IDS_KEYTEST_PRE_COVER_TITLE, 2, 0x20), L(23, IDS_KEYTEST_POST_COVER_TITLE, 2, 0x40),
                      L(24, IDS_KEYTEST_HP_POINTER_TITLE, 3, 0x80), L(25, IDS_KEYTEST_STACKER_LIMIT_TITLE, 3, 0x40),
                      L(26, IDS_KEYTEST_STACKER_HOME_TITLE, 3, 0x20), L(27, IDS_KEYTEST_STACKER_POSITION_TITLE, 3, 0x10),
                      L(28, IDS_DFP_HOME_SENSOR, 3, 0x08), L(29, IDS_KEYTEST_HOPPER_LIMIT_TITLE, 3, 0x04),
                      L(30, IDS_KEYTEST_HP_POSITION_TITLE, 3, 0x02), L(31, IDS_KEYTEST_BACKGROUND_HOME_TITLE, 5, 0x01),
                      BITS(34, IDS_BENT_PAPER_SENSOR)},
                     {}, kBits57});
        f.push_back({{{62, 66}}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), L(4, IDS_START_STOP_KEY, 1, 0x01), B(6, 1, 0x04), B(7, 1, 0x08),
                      B(10, 0, 0x80), B(13, 0, 0x20), L(19, IDS_DOOR_SENSOR, 1, 0x80), B(23, 1, 0x10),
                      L(24, IDS_STR_KEYTEST_AUTO_MANUAL_SELECT, 2, 0x40), B(27, 2, 0x10)},
                     {}, {}});
        // Row 0 goes because it needs the extra byte, which Ex does not read. Row 24 is swapped
        // for the same title on another bit: 0x40 of byte 2 instead of 0x10 of byte 0.
        f.push_back({{{67, 70}}, Read::Ex,
                     Join(Without(rows47, {0, 24}), {L(24, IDS_PAPER_FEED_SELECT_SENSOR2, 2, 0x40)}), {}, {}});
        f.push_back({{{71, 73}}, Read::Ex, rows71, {}, {}});
        f.push_back({{74}, Read::Ex, Join(rows71, {L(5, IDS_KEYTEST_WIFI_BUTTON_TITLE, 1, 0x20)}), {}, {}});
        f.push_back({{{75, 78}}, Read::Ex,
                     {L(10, IDS_START_STOP_KEY, 1, 0x01), L(11, IDC_STATIC_PAPAER_SENSOR, 0, 0x80), B(13, 0, 0x20),
                      L(19, IDS_DOOR_SENSOR, 1, 0x80), L(24, IDS_PAPER_FEED_SELECT_SENSOR2, 2, 0x40)},
                     {}, {}});
        f.push_back({{{79, 83}}, Read::Ex,
                     {L(3, IDS_SKIP_KEY, 1, 0x02), L(4, IDS_START_STOP_KEY, 1, 0x01), B(6, 1, 0x04), B(7, 1, 0x08),
                      B(10, 0, 0x80), B(13, 0, 0x20), L(19, IDS_DOOR_SENSOR, 1, 0x80),
                      L(24, IDS_STR_KEYTEST_AUTO_MANUAL_SELECT, 2, 0x40)},
                     {}, {}});
        // The closing true sends OnInitDialog and UpdateKeyStates down the table path, where rows
        // that are not listed are hidden rather than greyed.
        f.push_back({{84}, Read::Ex, rows84(false), {}, kBits22, true});
        f.push_back({{85}, Read::Ex, rows84(true), {}, kBits22, true});
        // Every other code, 1-10, 30, 31, 33 and 34 among them.
        f.push_back({{}, Read::Status,
                     {B(4, 1, 0x01), B(10, 0, 0x80), B(11, 0, 0x40), B(13, 0, 0x20), B(17, 0, 0x08), B(19, 1, 0x80)},
                     {}, {}});
        // The entry without codes has to stay last, since FamilyOf falls back on back(). Add new
        // models before it.
        return f;
    }();
    return families;
}

// Gives the first entry that holds the code, and the last entry when none does, so it never fails.
// Code 44, for example, is in no set and gets the six plain rows of the fallback.
const Family& FamilyOf(int modelCode) {
    const std::vector<Family>& families = Families();
    for (const Family& family : families)
        if (family.codes.Contains(modelCode)) return family;
    return families.back();
}

// Returns null for a row the family does not list; callers use that to grey it.
const RowSource* Listed(const Family& family, int row) {
    for (const RowSource& r : family.rows)
        if (r.row == row) return &r;
    return nullptr;
}

// Hidden is separate from not listed: a row that is merely unlisted still shows its title, greyed.
bool IsHidden(const Family& family, int row) {
    return std::find(family.hidden.begin(), family.hidden.end(), row) != family.hidden.end();
}

// Must name the codes of every family that lists row 29. For a code missing here OnInitDialog
// hides the row's title, while the next good read would still show its value, leaving a value with
// no title beside it.
constexpr ModelCodeSet kRow29Models{13, 28, 29, 55, 56, {57, 61}};
// Has to match the span of the family entry that uses rows 30, 31 and 34; without it those rows
// would keep hidden titles.
constexpr ModelCodeSet kFamily57{{57, 61}};

}  // namespace

// The position in this array is the row number used by the family lists, by the hidden lists and
// by fixed limits such as 28, 29 and 30 further down. Inserting a row in the middle would shift
// them all, as well as the numbers passed to KEY_ROW.
const std::array<CUDlgKeyTest::KeyTestRow, CUDlgKeyTest::kRowCount> CUDlgKeyTest::kRows = {{
    {IDC_STATIC_HOPPER_UP_KEY_TITLE, IDC_STATIC_HOPPER_UP_KEY, IDC_STATIC_HOPPER_UP_KEY_OFF},
    {IDC_STATIC_HOPPER_DOWN_KEY_TITLE, IDC_STATIC_HOPPER_DOWN_KEY, IDC_STATIC_HOPPER_DOWN_KEY_OFF},
    {IDC_STATIC_ADF_SELECT_KEY_TITLE, IDC_STATIC_ADF_SELECT_KEY, IDC_STATIC_ADF_SELECT_KEY_OFF},
    {IDC_STATIC_THICKNESS_KEY_TITLE, IDC_STATIC_THICKNESS_KEY, IDC_STATIC_THICKNESS_KEY_OFF},
    {IDC_STATIC_STOP_START_TITLE, IDC_STATIC_STARTKEY, IDC_STATIC_STARTKEY_OFF},
    {IDC_STATIC_OK_KEY_TITLE, IDC_STATIC_OK_KEY, IDC_STATIC_OK_KEY_OFF},
    {IDC_STATIC_UP_KEY_TITLE2, IDC_STATIC_UP_KEY2, IDC_STATIC_UP_KEY2_OFF},
    {IDC_STATIC_DOWN_KEY_TITLE, IDC_STATIC_DOWN_KEY, IDC_STATIC_DOWN_KEY_OFF},
    {IDC_STATIC_RIGHT_KEY_TITLE2, IDC_STATIC_RIGHT_KEY2, IDC_STATIC_RIGHT_KEY2_OFF},
    {IDC_STATIC_LEFT_KEY_TITLE, IDC_STATIC_LEFT_KEY, IDC_STATIC_LEFT_KEY_OFF},
    {IDC_STATIC_PAPAER_TITLE, IDC_STATIC_PAPER, IDC_STATIC_PAPER_OFF},
    {IDC_STATIC_WAIT_TITLE, IDC_STATIC_WAIT, IDC_STATIC_WAIT_OFF},
    {IDC_STATIC_IMPRINTER_START_TITLE, IDC_STATIC_IMPRINTER_START, IDC_STATIC_IMPRINTER_START_OFF},
    {IDC_STATIC_START_TITLE, IDC_STATIC_START, IDC_STATIC_START_OFF},
    {IDC_STATIC_SQU_R_TITLE, IDC_STATIC_SQU_R, IDC_STATIC_SQU_R_OFF},
    {IDC_STATIC_SQU_L_TITLE, IDC_STATIC_SQU_L, IDC_STATIC_SQU_L_OFF},
    {IDC_STATIC_JAM_TITLE1, IDC_STATIC_JAM1, IDC_STATIC_JAM1_OFF},
    {IDC_STATIC_END_TITLE, IDC_STATIC_END, IDC_STATIC_END_OFF},
    {IDC_STATIC_END2_TITLE, IDC_STATIC_END2, IDC_STATIC_END2_OFF},
    {IDC_STATIC_DOOR_SENSOR, IDC_STATIC_DOOR2, IDC_STATIC_DOOR2_OFF},
    {IDC_STATIC_PRE_COVER_TITLE, IDC_STATIC_PRE_COVER, IDC_STATIC_PRE_COVER_OFF},
    {IDC_STATIC_POST_COVER_TITLE, IDC_STATIC_POST_COVER, IDC_STATIC_POST_COVER_OFF},
    {IDC_STATIC_JAM_TITLE, IDC_STATIC_JAM, IDC_STATIC_JAM_OFF},
    {IDC_STATIC_FB_COVER_TITLE, IDC_STATIC_FB_COVER, IDC_STATIC_FB_COVER_OFF},
    {IDC_STATIC_HP_POINTER_TITLE, IDC_STATIC_HP_POINTER, IDC_STATIC_HP_POINTER_OFF},
    {IDC_STATIC_HP_LETTERD_TITLE, IDC_STATIC_HP_LETTERD, IDC_STATIC_HP_LETTERD_OFF},
    {IDC_STATIC_HP_POSITION_TITLE, IDC_STATIC_HP_POSITION, IDC_STATIC_HP_POSITION_OFF},
    {IDC_STATIC_CARRIAGE_HOME_TITLE, IDC_STATIC_CARRIAGE_HOME, IDC_STATIC_CARRIAGE_HOME_OFF},
    {IDC_STATIC_SIZE_TITLE, IDC_STATIC_SIZE, IDC_STATIC_SIZE_OFF},
    {IDC_STATIC_SIZE_TITLE2, IDC_STATIC_SIZE2, IDC_STATIC_SIZE2_OFF},
    {IDC_STATIC_ENTER_BUTTON_TITLE, IDC_STATIC_ENTER_BUTTON, IDC_STATIC_ENTER_BUTTON_OFF},
    {IDC_STATIC_MENU_BUTTON_TITLE, IDC_STATIC_MENU_BUTTON, IDC_STATIC_MENU_BUTTON_OFF},
    {IDC_STATIC_JOB_BUTTON_TITLE, IDC_STATIC_JOB_BUTTON, IDC_STATIC_JOB_BUTTON_OFF},
    {IDC_STATIC_MANUAL_BUTTON_TITLE, IDC_STATIC_MANUAL_BUTTON, IDC_STATIC_MANUAL_BUTTON_OFF},
    {IDC_STATIC_BACK_BUTTON_TITLE, IDC_STATIC_BACK_BUTTON, IDC_STATIC_BACK_BUTTON_OFF},
}};

// The English layout: the rows in two stacks (0-17 left, 18-34 right), each
// a title, the ON column and the OFF column. A size or bit-string text
// takes the ON value's whole width; its OFF value is hidden then.
#define KEY_ROW(title, on, off, text, i)                                                           \
    {title, DlgCtl::Static, text, ((i) < 18 ? 14 : 226), 20 + 11 * ((i) % 18), 122, 8},            \
    {on, DlgCtl::Static, "", ((i) < 18 ? 138 : 350), 20 + 11 * ((i) % 18), 78, 8},                 \
    {off, DlgCtl::Static, "", ((i) < 18 ? 170 : 382), 20 + 11 * ((i) % 18), 30, 8}
// Row 20 as an example of the layout: it is in the right stack at 20 % 18 = 2, so y is 20 + 11 * 2
// = 42, with the title at x 226, the ON value at 350 and the OFF value at 382. The ON value is 78
// wide and reaches 428, across the OFF column, so the two must not be visible together.
const DialogTemplate CUDlgKeyTest::kTemplate = {
    "IDD_DLG_KEYTEST", IDD_DLG_KEYTEST, 440, 246, "Key/Sensor", {"MS Shell Dlg", 8},
    {
        {IDC_STATIC_STATE, DlgCtl::GroupBox, "Key/Sensor Status", 7, 7, 426, 213},
        KEY_ROW(IDC_STATIC_HOPPER_UP_KEY_TITLE, IDC_STATIC_HOPPER_UP_KEY, IDC_STATIC_HOPPER_UP_KEY_OFF,
                "Hopper Key (Up):", 0),
        KEY_ROW(IDC_STATIC_HOPPER_DOWN_KEY_TITLE, IDC_STATIC_HOPPER_DOWN_KEY, IDC_STATIC_HOPPER_DOWN_KEY_OFF,
                "Hopper Key (Down):", 1),
        KEY_ROW(IDC_STATIC_ADF_SELECT_KEY_TITLE, IDC_STATIC_ADF_SELECT_KEY, IDC_STATIC_ADF_SELECT_KEY_OFF,
                "ADF Select Key:", 2),
        KEY_ROW(IDC_STATIC_THICKNESS_KEY_TITLE, IDC_STATIC_THICKNESS_KEY, IDC_STATIC_THICKNESS_KEY_OFF,
                "Paper Thickness Key:", 3),
        KEY_ROW(IDC_STATIC_STOP_START_TITLE, IDC_STATIC_STARTKEY, IDC_STATIC_STARTKEY_OFF, "STOP/START Key:", 4),
        KEY_ROW(IDC_STATIC_OK_KEY_TITLE, IDC_STATIC_OK_KEY, IDC_STATIC_OK_KEY_OFF, "OK Key:", 5),
        KEY_ROW(IDC_STATIC_UP_KEY_TITLE2, IDC_STATIC_UP_KEY2, IDC_STATIC_UP_KEY2_OFF, "UP Key:", 6),
        KEY_ROW(IDC_STATIC_DOWN_KEY_TITLE, IDC_STATIC_DOWN_KEY, IDC_STATIC_DOWN_KEY_OFF, "DOWN Key:", 7),
        KEY_ROW(IDC_STATIC_RIGHT_KEY_TITLE2, IDC_STATIC_RIGHT_KEY2, IDC_STATIC_RIGHT_KEY2_OFF, "RIGHT Key:", 8),
        KEY_ROW(IDC_STATIC_LEFT_KEY_TITLE, IDC_STATIC_LEFT_KEY, IDC_STATIC_LEFT_KEY_OFF, "LEFT Key:", 9),
        KEY_ROW(IDC_STATIC_PAPAER_TITLE, IDC_STATIC_PAPER, IDC_STATIC_PAPER_OFF, "Paper Sensor:", 10),
        KEY_ROW(IDC_STATIC_WAIT_TITLE, IDC_STATIC_WAIT, IDC_STATIC_WAIT_OFF, "Waiting Sensor:", 11),
        KEY_ROW(IDC_STATIC_IMPRINTER_START_TITLE, IDC_STATIC_IMPRINTER_START, IDC_STATIC_IMPRINTER_START_OFF,
                "Slip Detect Sensor:", 12),
        KEY_ROW(IDC_STATIC_START_TITLE, IDC_STATIC_START, IDC_STATIC_START_OFF, "Starting Sensor:", 13),
        KEY_ROW(IDC_STATIC_SQU_R_TITLE, IDC_STATIC_SQU_R, IDC_STATIC_SQU_R_OFF, "Skew (R) Sensor:", 14),
        KEY_ROW(IDC_STATIC_SQU_L_TITLE, IDC_STATIC_SQU_L, IDC_STATIC_SQU_L_OFF, "Skew (L) Sensor:", 15),
        KEY_ROW(IDC_STATIC_JAM_TITLE1, IDC_STATIC_JAM1, IDC_STATIC_JAM1_OFF, "Jam Sensor:", 16),
        KEY_ROW(IDC_STATIC_END_TITLE, IDC_STATIC_END, IDC_STATIC_END_OFF, "Ending (Front) Sensor:", 17),
        KEY_ROW(IDC_STATIC_END2_TITLE, IDC_STATIC_END2, IDC_STATIC_END2_OFF, "Ending (Rear) Sensor:", 18),
        KEY_ROW(IDC_STATIC_DOOR_SENSOR, IDC_STATIC_DOOR2, IDC_STATIC_DOOR2_OFF, "Door Switch:", 19),
        KEY_ROW(IDC_STATIC_PRE_COVER_TITLE, IDC_STATIC_PRE_COVER, IDC_STATIC_PRE_COVER_OFF,
                "Pre-Imprinter Door Detector:", 20),
        KEY_ROW(IDC_STATIC_POST_COVER_TITLE, IDC_STATIC_POST_COVER, IDC_STATIC_POST_COVER_OFF,
                "Post-Imprinter Door Detector:", 21),
        KEY_ROW(IDC_STATIC_JAM_TITLE, IDC_STATIC_JAM, IDC_STATIC_JAM_OFF, "Paper Jam Sensor:", 22),
        KEY_ROW(IDC_STATIC_FB_COVER_TITLE, IDC_STATIC_FB_COVER, IDC_STATIC_FB_COVER_OFF, "Document Cover Detector:",
                23),
        KEY_ROW(IDC_STATIC_HP_POINTER_TITLE, IDC_STATIC_HP_POINTER, IDC_STATIC_HP_POINTER_OFF, "Pointer Detector:",
                24),
        KEY_ROW(IDC_STATIC_HP_LETTERD_TITLE, IDC_STATIC_HP_LETTERD, IDC_STATIC_HP_LETTERD_OFF,
                "Retard Position Detector:", 25),
        KEY_ROW(IDC_STATIC_HP_POSITION_TITLE, IDC_STATIC_HP_POSITION, IDC_STATIC_HP_POSITION_OFF,
                "Hopper Home Detector:", 26),
        KEY_ROW(IDC_STATIC_CARRIAGE_HOME_TITLE, IDC_STATIC_CARRIAGE_HOME, IDC_STATIC_CARRIAGE_HOME_OFF,
                "Carriage Home Detector:", 27),
        KEY_ROW(IDC_STATIC_SIZE_TITLE, IDC_STATIC_SIZE, IDC_STATIC_SIZE_OFF, "Size Detector:", 28),
        KEY_ROW(IDC_STATIC_SIZE_TITLE2, IDC_STATIC_SIZE2, IDC_STATIC_SIZE2_OFF, "Size Detector2:", 29),
        KEY_ROW(IDC_STATIC_ENTER_BUTTON_TITLE, IDC_STATIC_ENTER_BUTTON, IDC_STATIC_ENTER_BUTTON_OFF,
                "Size Detector2:", 30),
        KEY_ROW(IDC_STATIC_MENU_BUTTON_TITLE, IDC_STATIC_MENU_BUTTON, IDC_STATIC_MENU_BUTTON_OFF, "Size Detector2:",
                31),
        KEY_ROW(IDC_STATIC_JOB_BUTTON_TITLE, IDC_STATIC_JOB_BUTTON, IDC_STATIC_JOB_BUTTON_OFF, "Size Detector2:",
                32),
        KEY_ROW(IDC_STATIC_MANUAL_BUTTON_TITLE, IDC_STATIC_MANUAL_BUTTON, IDC_STATIC_MANUAL_BUTTON_OFF,
                "Size Detector2:", 33),
        KEY_ROW(IDC_STATIC_BACK_BUTTON_TITLE, IDC_STATIC_BACK_BUTTON, IDC_STATIC_BACK_BUTTON_OFF, "Size Detector2:",
                34),
        {IDCANCEL, DlgCtl::PushButton, "Close", 383, 226, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
    }};
#undef KEY_ROW

// The language file's section: title and font, then one row per control,
// keyed by the control id's name.
#define ROW(id) _res_def{id, "IDD_DLG_KEYTEST", #id}
// The arguments pass through a second macro before ROW turns them into strings. An id that was
// itself a #define would be replaced by its value on the way, and the key would be a number
// instead of the name, so ids used here must be real constants.
#define ROWS(title, on, off) ROW(title), ROW(on), ROW(off)
// OnInitDialog relies on the order: entry 0 is the title, entry 1 the font, and the controls start
// at entry 2. The order among the controls does not matter.
const _res_def CUDlgKeyTest::kTexts[] = {
    _res_def{0, "IDD_DLG_KEYTEST", "ID_TITLE"},
    _res_def{0, "IDD_DLG_KEYTEST", "ID_FONT"},
    ROW(IDC_STATIC_STATE),
    ROWS(IDC_STATIC_HOPPER_UP_KEY_TITLE, IDC_STATIC_HOPPER_UP_KEY, IDC_STATIC_HOPPER_UP_KEY_OFF),
    ROWS(IDC_STATIC_HOPPER_DOWN_KEY_TITLE, IDC_STATIC_HOPPER_DOWN_KEY, IDC_STATIC_HOPPER_DOWN_KEY_OFF),
    ROWS(IDC_STATIC_ADF_SELECT_KEY_TITLE, IDC_STATIC_ADF_SELECT_KEY, IDC_STATIC_ADF_SELECT_KEY_OFF),
    ROWS(IDC_STATIC_THICKNESS_KEY_TITLE, IDC_STATIC_THICKNESS_KEY, IDC_STATIC_THICKNESS_KEY_OFF),
    ROWS(IDC_STATIC_STOP_START_TITLE, IDC_STATIC_STARTKEY, IDC_STATIC_STARTKEY_OFF),
    ROWS(IDC_STATIC_OK_KEY_TITLE, IDC_STATIC_OK_KEY, IDC_STATIC_OK_KEY_OFF),
    ROWS(IDC_STATIC_UP_KEY_TITLE2, IDC_STATIC_UP_KEY2, IDC_STATIC_UP_KEY2_OFF),
    ROWS(IDC_STATIC_DOWN_KEY_TITLE, IDC_STATIC_DOWN_KEY, IDC_STATIC_DOWN_KEY_OFF),
    ROWS(IDC_STATIC_RIGHT_KEY_TITLE2, IDC_STATIC_RIGHT_KEY2, IDC_STATIC_RIGHT_KEY2_OFF),
    ROWS(IDC_STATIC_LEFT_KEY_TITLE, IDC_STATIC_LEFT_KEY, IDC_STATIC_LEFT_KEY_OFF),
    ROWS(IDC_STATIC_PAPAER_TITLE, IDC_STATIC_PAPER, IDC_STATIC_PAPER_OFF),
    ROWS(IDC_STATIC_WAIT_TITLE, IDC_STATIC_WAIT, IDC_STATIC_WAIT_OFF),
    ROWS(IDC_STATIC_IMPRINTER_START_TITLE, IDC_STATIC_IMPRINTER_START, IDC_STATIC_IMPRINTER_START_OFF),
    ROWS(IDC_STATIC_START_TITLE, IDC_STATIC_START, IDC_STATIC_START_OFF),
    ROWS(IDC_STATIC_SQU_R_TITLE, IDC_STATIC_SQU_R, IDC_STATIC_SQU_R_OFF),
    ROWS(IDC_STATIC_SQU_L_TITLE, IDC_STATIC_SQU_L, IDC_STATIC_SQU_L_OFF),
    ROWS(IDC_STATIC_JAM_TITLE1, IDC_STATIC_JAM1, IDC_STATIC_JAM1_OFF),
    ROWS(IDC_STATIC_END_TITLE, IDC_STATIC_END, IDC_STATIC_END_OFF),
    ROWS(IDC_STATIC_END2_TITLE, IDC_STATIC_END2, IDC_STATIC_END2_OFF),
    ROWS(IDC_STATIC_DOOR_SENSOR, IDC_STATIC_DOOR2, IDC_STATIC_DOOR2_OFF),
    ROWS(IDC_STATIC_PRE_COVER_TITLE, IDC_STATIC_PRE_COVER, IDC_STATIC_PRE_COVER_OFF),
    ROWS(IDC_STATIC_POST_COVER_TITLE, IDC_STATIC_POST_COVER, IDC_STATIC_POST_COVER_OFF),
    ROWS(IDC_STATIC_JAM_TITLE, IDC_STATIC_JAM, IDC_STATIC_JAM_OFF),
    ROWS(IDC_STATIC_FB_COVER_TITLE, IDC_STATIC_FB_COVER, IDC_STATIC_FB_COVER_OFF),
    ROWS(IDC_STATIC_HP_POINTER_TITLE, IDC_STATIC_HP_POINTER, IDC_STATIC_HP_POINTER_OFF),
    ROWS(IDC_STATIC_HP_LETTERD_TITLE, IDC_STATIC_HP_LETTERD, IDC_STATIC_HP_LETTERD_OFF),
    ROWS(IDC_STATIC_HP_POSITION_TITLE, IDC_STATIC_HP_POSITION, IDC_STATIC_HP_POSITION_OFF),
    ROWS(IDC_STATIC_CARRIAGE_HOME_TITLE, IDC_STATIC_CARRIAGE_HOME, IDC_STATIC_CARRIAGE_HOME_OFF),
    ROWS(IDC_STATIC_SIZE_TITLE, IDC_STATIC_SIZE, IDC_STATIC_SIZE_OFF),
    ROWS(IDC_STATIC_SIZE_TITLE2, IDC_STATIC_SIZE2, IDC_STATIC_SIZE2_OFF),
    ROWS(IDC_STATIC_ENTER_BUTTON_TITLE, IDC_STATIC_ENTER_BUTTON, IDC_STATIC_ENTER_BUTTON_OFF),
    ROWS(IDC_STATIC_MENU_BUTTON_TITLE, IDC_STATIC_MENU_BUTTON, IDC_STATIC_MENU_BUTTON_OFF),
    ROWS(IDC_STATIC_JOB_BUTTON_TITLE, IDC_STATIC_JOB_BUTTON, IDC_STATIC_JOB_BUTTON_OFF),
    ROWS(IDC_STATIC_MANUAL_BUTTON_TITLE, IDC_STATIC_MANUAL_BUTTON, IDC_STATIC_MANUAL_BUTTON_OFF),
    ROWS(IDC_STATIC_BACK_BUTTON_TITLE, IDC_STATIC_BACK_BUTTON, IDC_STATIC_BACK_BUTTON_OFF),
    ROW(IDCANCEL),
};
#undef ROWS
#undef ROW
// Comes to 109: title, font, the group box, 35 rows of three controls, and Close.
const int CUDlgKeyTest::kTextCount = static_cast<int>(std::size(kTexts));

CUDlgKeyTest::CUDlgKeyTest(CWnd* parent) : CDialog(kTemplate, parent) {}

// Visibility and enabling go together here: showing a control also enables it, and hiding one
// disables it. Code that wants a visible but greyed control must therefore call EnableControl
// afterwards. An id with no control in the dialog is passed over.
void CUDlgKeyTest::ShowControl(UINT id, bool show) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
        control->EnableWindow(show ? TRUE : FALSE);
    }
}

// Leaves visibility alone, so a hidden control can be enabled without appearing.
void CUDlgKeyTest::EnableControl(UINT id, bool enable) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) control->EnableWindow(enable ? TRUE : FALSE);
}

// The order of steps matters. The language texts go in first, so that family labels can replace
// titles; visibility is settled next, then the values are cleared, then comes the first read, and
// greying is last. The opener must have set m_pScanner before this runs, because the family is
// chosen here.
BOOL CUDlgKeyTest::OnInitDialog() {
    CDialog::OnInitDialog();
    CResIni& ini = AppIni();
    const int fontFlag = ini.GetDlgFont(kTexts[1], &m_font);
    ini.SetDlgMain(kTexts[0], &m_font, fontFlag, this);
    for (int i = 2; i < kTextCount; ++i) ini.SetDlgCtrl(kTexts[i], &m_font, fontFlag, this);

    // Rows 30 to 34 are hidden for every model to begin with; further down they come back only
    // where a family uses them.
    for (int row = 30; row < kRowCount; ++row)
        for (UINT id : {kRows[row].title, kRows[row].on, kRows[row].off}) ShowControl(id, false);
    // With no scanner the dialog still opens, with its language texts, but nothing is read and no
    // timer runs.
    if (!m_pScanner) return TRUE;

    const int code = m_pScanner->modelCode;
    const Family& family = FamilyOf(code);
    // The table path needs neither the clearing of values nor EnableModelRows below, as unlisted
    // rows are already out of sight. Greying comes before the read on purpose: GreyTableRow hides
    // the values, and the read brings them back.
    if (family.table) {
        HideAllRows();
        ShowTableRows();
        for (const RowSource& r : family.rows)
            if (r.greyed) GreyTableRow(r.label);
        // A failed first read stops the poll as a failed tick does: it gave
        // the scanner back, and the rows stay empty until the dialog closes.
        const BOOL read = UpdateKeyStates();
        if (read) m_nTimerId = SetTimer(kPollTimerId, kPollMs);
        return TRUE;
    }

    // A label of 0 keeps the title that the language file has just set.
    for (const RowSource& r : family.rows)
        if (r.label != 0) SetDlgItemText(static_cast<int>(kRows[r.row].title), ini.LoadStringEX(r.label));
    if (kFamily57.Contains(code)) {
        // Only the three extra rows that the 57 to 61 entry lists; 32 and 33 stay hidden.
        for (int row : {30, 31, 34})
            for (UINT id : {kRows[row].title, kRows[row].on, kRows[row].off}) ShowControl(id, true);
        // This loop also enables rows 32 and 33, but they do not appear, since EnableControl does
        // not show anything.
        for (int row = 30; row < kRowCount; ++row)
            for (UINT id : {kRows[row].title, kRows[row].on, kRows[row].off}) EnableControl(id, true);
    }
    // Row 29 has no greyed form: it is either in use or hidden. Its OFF control is not hidden
    // here, but it is emptied and disabled further on.
    if (!kRow29Models.Contains(code)) {
        ShowControl(kRows[29].title, false);
        ShowControl(kRows[29].on, false);
    }
    // These families have no such rows: neither title nor value shows.
    for (int row : family.hidden)
        for (UINT id : {kRows[row].title, kRows[row].on, kRows[row].off}) ShowControl(id, false);

    // Clears what the language file may have put into the value controls. Unlisted rows are not
    // written by the poll, so a leftover text would otherwise stay beside a greyed title.
    for (int row = 0; row < kRowCount; ++row) {
        // From row 30 on, the ON text is left as it is; for 57 to 61 the first good read
        // overwrites it in the rows that show.
        if (row < 30) SetDlgItemText(static_cast<int>(kRows[row].on), "");
        SetDlgItemText(static_cast<int>(kRows[row].off), "");
    }
    // A failed first read stops the poll as a failed tick does: it gave
    // the scanner back, and the rows stay empty until the dialog closes.
    const BOOL read = UpdateKeyStates();
    // Has to follow the read: drawing a row goes through ShowControl, which enables the value
    // controls and would undo part of this. It runs after a failed read too, so the right titles
    // are greyed even when no values appear.
    EnableModelRows();
    if (read) m_nTimerId = SetTimer(kPollTimerId, kPollMs);
    return TRUE;
}

// Settles which titles and values look active on the ordinary path. Code 37, for example, lists
// rows 4, 10, 13 and 19; the other rows up to 28 keep their titles but are greyed, with empty
// values.
void CUDlgKeyTest::EnableModelRows() {
    if (!m_pScanner) return;
    const Family& family = FamilyOf(m_pScanner->modelCode);
    for (int row = 0; row < kRowCount; ++row) {
        const KeyTestRow& ids = kRows[row];
        // Hidden rows keep the disabled state ShowControl gave them.
        if (IsHidden(family, row)) continue;
        // Greying affects only the title; the value control is enabled for every listed row, as
        // its bit is still polled.
        if (const RowSource* listed = Listed(family, row)) {
            EnableControl(ids.title, !listed->greyed);
            EnableControl(ids.on, true);
        } else if (row <= 28) {
            EnableControl(ids.title, false);
            EnableControl(ids.on, false);
        }
        // Lasts only until a poll shows the OFF control, because ShowControl enables whatever it
        // shows.
        if (row <= 29) EnableControl(ids.off, false);
    }
}

// Called before ShowTableRows, so that rows 26 to 34, which codes 84 and 85 do not list, stay out
// of sight and disabled.
void CUDlgKeyTest::HideAllRows() {
    for (const KeyTestRow& row : kRows)
        for (UINT id : {row.title, row.on, row.off}) ShowControl(id, false);
}

// Uses m_pScanner without a check; OnInitDialog has already returned if it is null. All three
// controls are shown here, and the next good read hides the OFF or ON control that does not apply.
void CUDlgKeyTest::ShowTableRows() {
    const Family& family = FamilyOf(m_pScanner->modelCode);
    for (const RowSource& r : family.rows) {
        const KeyTestRow& ids = kRows[r.row];
        SetDlgItemText(static_cast<int>(ids.title), AppIni().LoadStringEX(r.label));
        for (UINT id : {ids.title, ids.on, ids.off}) ShowControl(id, true);
    }
}

// Finds the row by its label, so labels must be unique within the table lists or several rows
// would be greyed at once. The values are hidden only for now: UpdateTableRows shows them again on
// a good read, while nothing re-enables the title.
void CUDlgKeyTest::GreyTableRow(UINT label) {
    const Family& family = FamilyOf(m_pScanner->modelCode);
    for (const RowSource& r : family.rows) {
        if (r.label != label) continue;
        EnableControl(kRows[r.row].title, false);
        ShowControl(kRows[r.row].on, false);
        ShowControl(kRows[r.row].off, false);
    }
}

// Takes one reading and redraws the listed rows. FALSE means that nothing was stored or redrawn,
// and both callers then leave the timer off.
BOOL CUDlgKeyTest::UpdateKeyStates() {
    if (!m_pScanner) return FALSE;
    const BYTE host = m_pScanner->hostAdapterId;
    const BYTE target = m_pScanner->targetId;
    const Family& family = FamilyOf(m_pScanner->modelCode);
    // Read into a copy: a failed read leaves the last picture as it was.
    std::array<BYTE, 6> status = m_status;
    // Seeded with the old value, so families that do not read the extra byte write the same value
    // back below.
    BYTE extra = m_extra;
    int ok = 0;
    // The read must match the bytes the family's rows use. The six-byte array holds the longest
    // one, Ex with bytes 0 to 5; after a shorter read the remaining bytes keep their earlier
    // values and are not listed by that family.
    switch (family.read) {
        case Read::Status: ok = GetSensorStatus(host, target, status.data(), 0); break;
        case Read::StatusExtra:
            // Both reads have to succeed. If the first fails the second is not sent, and if the
            // second fails the fresh status bytes are dropped too, so m_status and m_extra come
            // from the same poll.
            ok = GetSensorStatus(host, target, status.data(), 0) && GetExtraSensorStatus(host, target, &extra, 0);
            break;
        case Read::Maint: ok = GetSensorStatusMaint(host, target, status.data(), 0); break;
        case Read::Ex: ok = GetSensorStatusEx(host, target, status.data(), 0); break;
    }
    if (!ok) return FALSE;
    m_status = status;
    m_extra = extra;
    if (family.table) {
        UpdateTableRows();
        return TRUE;
    }
    for (const RowSource& r : family.rows) {
        const KeyTestRow& ids = kRows[r.row];
        switch (r.source) {
            // The masked value is passed on as it is, not reduced to 0 or 1. With byte 1 at 0x41,
            // a mask of 0x40 gives 64, which counts as on, and a mask of 0x20 gives 0, which is
            // off.
            case Source::Bit: ShowOnOffRow(ids.on, ids.off, m_status[r.byte] & r.mask); break;
            case Source::Extra: ShowOnOffRow(ids.on, ids.off, m_extra & r.mask); break;
            // The whole byte is needed here, as several of its bits may count together in the
            // text.
            case Source::Size: ShowRowValue(ValueKind::Size, ids.on, ids.off, m_status[r.byte]); break;
            case Source::Bits: ShowRowValue(ValueKind::Bits, ids.on, ids.off, m_status[r.byte]); break;
        }
    }
    return TRUE;
}

// Draws from m_status alone, so UpdateKeyStates must store the new bytes before calling it. The
// titles are not touched, which keeps the greyed ones grey from poll to poll.
void CUDlgKeyTest::UpdateTableRows() {
    const Family& family = FamilyOf(m_pScanner->modelCode);
    for (const RowSource& r : family.rows) {
        const KeyTestRow& ids = kRows[r.row];
        if (r.source == Source::Bits)
            ShowRowValue(ValueKind::Bits, ids.on, ids.off, m_status[r.byte]);
        else
            ShowOnOffRow(ids.on, ids.off, m_status[r.byte] & r.mask);
    }
}

// Any value other than 0 means on: a mask of 0x80 arrives as 128, so a comparison with 1 would
// miss it.
void CUDlgKeyTest::ShowOnOffRow(UINT on, UINT off, int bit) {
    // In this mode the two states have a column each, and the control for the other state is
    // hidden because the columns overlap. With bit at 0 the text goes to the OFF control and the
    // ON control disappears.
    if (m_nEngineering == 1) {
        ShowControl(on, bit != 0);
        ShowControl(off, bit == 0);
        SetDlgItemText(static_cast<int>(bit ? on : off), GetOnOffText(bit));
        return;
    }
    // Otherwise the ON control carries either text, and the OFF control stays hidden whatever the
    // bit is.
    ShowControl(on, true);
    ShowControl(off, false);
    SetDlgItemText(static_cast<int>(on), GetOnOffText(bit));
}

// Size and Bits texts can run wider than the ON column, so the OFF control is hidden for both,
// whatever m_nEngineering says.
void CUDlgKeyTest::ShowRowValue(ValueKind kind, UINT on, UINT off, BYTE value) {
    if (kind == ValueKind::OnOff) {
        ShowOnOffRow(on, off, value);
        return;
    }
    std::string text;
    if (kind == ValueKind::Size) {
        text = FormatSizeDetectorText(value);
    } else {
        // The order comes from the scanner's family, so m_pScanner must be set. An empty list here
        // would mean a family that lists a BITS row without giving its order.
        const std::vector<BYTE>& order = FamilyOf(m_pScanner->modelCode).bitOrder;
        text = FormatSensorBitsText(value, order);
    }
    ShowControl(on, true);
    ShowControl(off, false);
    SetDlgItemText(static_cast<int>(on), text);
}

// Each tick is used once: the timer is stopped, and set again only after a good read. One failure
// therefore ends the polling for as long as the dialog is open, as no other method restarts it.
void CUDlgKeyTest::OnTimer(UINT_PTR id) {
    if (id != kPollTimerId) return;
    // Stopped before the read, so that no further tick can come in while the read, or a message it
    // puts up, is still in progress. The zero in m_nTimerId marks that no tick is pending.
    KillTimer(kPollTimerId);
    m_nTimerId = 0;
    // A failed read has been reported; the rows keep their last values.
    if (!UpdateKeyStates()) return;
    Invalidate();
    // The interval is counted from here, after the read, so a slow scanner stretches the time
    // between polls instead of causing ticks to crowd each other.
    m_nTimerId = SetTimer(kPollTimerId, kPollMs);
}
