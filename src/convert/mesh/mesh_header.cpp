/*
 * Fills a MeshSheet from a CSV header and then judges the numbers it gave. read_header_file feeds
 * lines to apply_header_line, which matches each against the key table and stores its value, or
 * remembers the first unreadable one in header_fault. header_problem runs afterwards on the filled
 * entry and turns that fault, or the first number out of range, into a log line. Reading itself
 * rejects no value, so the check has to come before the counts or the spacing are used.
 */
#include "convert/mesh/mesh_header.h"

#include <cmath>
#include <string>

#include "convert/mesh/mesh_common.h"
#include "convert/mesh/mesh_io.h"
#include "platform/cp932.h"

namespace grivlet::mesh {

namespace {

constexpr std::size_t kNameWidth = 63;
// Bytes of an unreadable value quoted in the log.
constexpr std::size_t kFaultTextWidth = 32;

enum class Key {
    kName,
    kSouth,
    kWest,
    kNorth,
    kEast,
    kZone,
    kCols,
    kRows,
    kSpacing,
};

struct KeyDef {
    const char* utf8;
    Key key;
    bool five_m_only;
};

// Keys in CP932, built once.
struct KeyText {
    std::string bytes;
    Key key;
    bool five_m_only;
};

// The X keys fill south and north and the Y keys west and east, because X runs north in these
// plane coordinates. The spellings with half-width X and Y and the short zone key count for the 5
// m family only. The first match wins, so a new key that begins with another key's text must stand
// before it.
const std::vector<KeyText>& keys() {
    static const std::vector<KeyText> table = [] {
        const KeyDef defs[] = {
            {"図名", Key::kName, false},
            {"区画左下Ｘ座標", Key::kSouth, false},
            {"区画左下Ｙ座標", Key::kWest, false},
            {"区画右上Ｘ座標", Key::kNorth, false},
            {"区画右上Ｙ座標", Key::kEast, false},
            {"区画左下X座標", Key::kSouth, true},
            {"区画左下Y座標", Key::kWest, true},
            {"区画右上X座標", Key::kNorth, true},
            {"区画右上Y座標", Key::kEast, true},
            {"平面直角座標系番号", Key::kZone, false},
            {"座標系番号", Key::kZone, true},
            {"東西方向の点数", Key::kCols, false},
            {"南北方向の点数", Key::kRows, false},
            {"東西方向のデータ間隔", Key::kSpacing, true},
        };
        std::vector<KeyText> t;
        for (const auto& d : defs) t.push_back({J(d.utf8), d.key, d.five_m_only});
        return t;
    }();
    return table;
}

const std::string& record_mark() {
    static const std::string mark = J("レコード");
    return mark;
}

}  // namespace

bool apply_header_line(std::string_view raw, bool five_m, MeshSheet& e) {
    const std::string_view line = strip_header_line(raw);
    if (line.substr(0, record_mark().size()) == record_mark()) return false;
    for (const KeyText& k : keys()) {
        if (k.five_m_only && !five_m) continue;
        if (line.substr(0, k.bytes.size()) != k.bytes) continue;
        // The byte after the key is skipped unchecked. A line that is just the key, as is left of
        // "key," once its comma is stripped, gets an empty value here, since substr one past the
        // end would throw. An empty number then counts as unreadable.
        const std::string_view value =
            line.size() > k.bytes.size() ? line.substr(k.bytes.size() + 1) : std::string_view();
        bool read = true;
        // Edges are written in hundredths of a metre: "-1200000" becomes -12000 m.
        const auto metres = [&](double& edge) {
            if (auto v = scan_double(value)) edge = *v / 100;
            else read = false;
        };
        const auto whole = [&](int& n) {
            if (auto v = scan_int(value)) n = *v;
            else read = false;
        };
        switch (k.key) {
        case Key::kName: e.name = cut_to_width(scan_word(value), kNameWidth); break;
        case Key::kSouth: metres(e.south); break;
        case Key::kWest: metres(e.west); break;
        case Key::kNorth: metres(e.north); break;
        case Key::kEast: metres(e.east); break;
        case Key::kZone: whole(e.zone); break;
        case Key::kCols: whole(e.cols); break;
        case Key::kRows: whole(e.rows); break;
        case Key::kSpacing: whole(e.spacing); break;
        }
        // Only the first fault is kept, and a later readable line with the same key does not clear
        // it.
        if (!read && e.header_fault.empty())
            e.header_fault = k.bytes + J("（") + cut_to_width(value, kFaultTextWidth) + J("）");
        break;
    }
    // Lines with an unknown key are passed over and reading goes on.
    return true;
}

// A file that ends without the record mark still counts as read. Keys it lacks keep the entry's
// earlier values; in a fresh entry the zone and the counts are then 0, which header_problem
// reports.
bool read_header_file(const std::filesystem::path& p, bool five_m, MeshSheet& e) {
    LineReader reader;
    if (!reader.open(p)) return false;
    std::string_view line;
    while (reader.next(line))
        if (!apply_header_line(line, five_m, e)) break;
    return true;
}

namespace {

// "<header> のヘッダーの<what>が正しくありません。\n"
std::string wrong(const MeshSheet& e, const std::string& what) {
    return path_to_text(e.header) + J(" のヘッダーの") + what + J("が正しくありません。\n");
}

// "<key>（<number>）" of a number the header gave.
std::string keyed(const char* key_utf8, const std::string& number) {
    return J(key_utf8) + J("（") + number + J("）");
}

}  // namespace

std::string header_problem(const MeshSheet& e, bool five_m) {
    if (!e.header_fault.empty()) return wrong(e, e.header_fault);
    // The edges as the header writes them: hundredths of a metre.
    const struct {
        const char* key;
        double metres;
    } edges[] = {{"区画左下Ｘ座標", e.south}, {"区画左下Ｙ座標", e.west},
                 {"区画右上Ｘ座標", e.north}, {"区画右上Ｙ座標", e.east}};
    // strtod also reads "inf" and "nan", and NaN would slip through the size comparison alone,
    // hence the test for finite values.
    for (const auto& edge : edges)
        if (!std::isfinite(edge.metres) || std::fabs(edge.metres) > kMaxPlaneMetres)
            return wrong(e, keyed(edge.key, format("%.15g", edge.metres * 100)));
    if (e.zone < 1 || e.zone > 19) return wrong(e, keyed("平面直角座標系番号", format("%d", e.zone)));

    // The spacing must be proved positive before the divisions by d below.
    const int d = five_m ? e.spacing : kVolcanoSpacing;
    if (five_m && (d < 1 || d > kSheetHeight5m))
        return wrong(e, keyed("東西方向のデータ間隔", format("%d", d)));
    // Points per side: at least one, and no more than the widest sheet holds.
    const double most = 2 * kMaxPlaneMetres / d;
    // A 5 m sheet must have exactly 2000 / 5 = 400 columns and 1500 / 5 = 300 rows. Volcano sheets
    // vary in size, so their counts are only bounded, at 2 * 1000000 / 10 = 200000.
    const bool cols_ok = five_m ? e.cols == kSheetWidth5m / d : (e.cols >= 1 && e.cols <= most);
    if (!cols_ok) return wrong(e, keyed("東西方向の点数", format("%d", e.cols)));
    const bool rows_ok = five_m ? e.rows == kSheetHeight5m / d : (e.rows >= 1 && e.rows <= most);
    if (!rows_ok) return wrong(e, keyed("南北方向の点数", format("%d", e.rows)));

    const double width = e.east - e.west;
    const double height = e.north - e.south;
    // The tolerance of less than one cell absorbs counts that the integer division rounded down:
    // spacing 3 gives 666 columns, 1998 m against 2000 m. Exchanged edges give a negative width or
    // height and fail here.
    if (!(std::fabs(width - static_cast<double>(e.cols) * d) < d) ||
        !(std::fabs(height - static_cast<double>(e.rows) * d) < d))
        return path_to_text(e.header) +
               J(format(" のヘッダーの区画（東西 %.15g m、南北 %.15g m）が点数（%d × %d）とデータ間隔（%d m）に合いません。\n",
                        width, height, e.cols, e.rows, d));
    return std::string();
}

}  // namespace grivlet::mesh
