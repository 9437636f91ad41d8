#include "convert/mesh/mesh_header.h"

#include <string>

#include "convert/mesh/mesh_io.h"
#include "platform/cp932.h"

namespace grivlet::mesh {

namespace {

constexpr std::size_t kNameWidth = 63;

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
        const std::string_view value =
            line.size() > k.bytes.size() ? line.substr(k.bytes.size() + 1) : std::string_view();
        switch (k.key) {
        case Key::kName: e.name = cut_to_width(scan_word(value), kNameWidth); break;
        case Key::kSouth:
            if (auto v = scan_double(value)) e.south = *v / 100;
            break;
        case Key::kWest:
            if (auto v = scan_double(value)) e.west = *v / 100;
            break;
        case Key::kNorth:
            if (auto v = scan_double(value)) e.north = *v / 100;
            break;
        case Key::kEast:
            if (auto v = scan_double(value)) e.east = *v / 100;
            break;
        case Key::kZone:
            if (auto v = scan_int(value)) e.zone = *v;
            break;
        case Key::kCols:
            if (auto v = scan_int(value)) e.cols = *v;
            break;
        case Key::kRows:
            if (auto v = scan_int(value)) e.rows = *v;
            break;
        case Key::kSpacing:
            if (auto v = scan_int(value)) e.spacing = *v;
            break;
        }
        break;
    }
    return true;
}

bool read_header_file(const std::filesystem::path& p, bool five_m, MeshSheet& e) {
    LineReader reader;
    if (!reader.open(p)) return false;
    std::string_view line;
    while (reader.next(line))
        if (!apply_header_line(line, five_m, e)) break;
    return true;
}

}  // namespace grivlet::mesh
