/*
 * Holds the constant table that decides, for the 23 dialog layers, which files are read, which
 * operation writes the records and which output fields they get. Field lists shared by several
 * layers come first, and layers() copies them into a table that is built once and not changed
 * afterwards. An entry is reached by its dialog number through dm2500_layer; the extra names table
 * that goes with layer 1 has no number and comes from dm2500_road_name_layer. Both return
 * references to statics, so callers need not copy them.
 */
#include "convert/dm2500/dm2500_layers.h"

#include <array>

namespace grivlet {

namespace {

using F = Dm2500Field;
using Op = Dm2500Op;

const F kFileId{"FILEID", 'C', 8, 0};
// Text, not a number: five characters hold a record letter and a four-digit code, as in "L2300",
// the length that copy_label keeps.
const F kCode{"CODE", 'C', 5, 0};
const F kTag{"TAG", 'N', 2, 0};
const F kId{"ID", 'N', 8, 0};
const F kName48{"NAME", 'C', 48, 0};
const F kName64{"NAME", 'C', 64, 0};
const F kJisCode{"JISCODE", 'N', 5, 0};
const F kCyoCode{"CYOCODE", 'N', 5, 0};
const F kCyoName{"CYONAME", 'C', 48, 0};

// The position of a field in these lists is its slot number, counted from 0, so inserting a field
// also moves the slots that a layer's reference_slot and its repeat width refer to.
const std::vector<F> kArcFields = {kFileId, kCode, kTag, kId};
const std::vector<F> kNodeFields = {kFileId, kId, kTag};
const std::vector<F> kTieFields = {kFileId, {"ARCID", 'N', 8, 0}, {"STNODEID", 'N', 8, 0}, {"EDNODEID", 'N', 8, 0}};
const std::vector<F> kSiTyoFields = {kFileId, kCode, kId, kJisCode, kName48};
const std::vector<F> kTyomeFields = {kFileId, kCode, kId, kJisCode, kCyoCode, kCyoName};
const std::vector<F> kGaikuFields = {kFileId, kCode, kId, kJisCode, kCyoCode, kCyoName, {"GAINAME", 'C', 12, 0}};

// The position in the table is the dialog number less 1, and layers of one sheet folder must stay
// next to each other, because groups that share tables are made of neighbours. An .ARC file stands
// before the .PGN that refers to its arcs. A repeat width counts slots from the end: 2 for
// TATEMONO covers TMCODE and NAME. Reference slot 4 is ARCID in both layers that use it. The first
// call copies the lists above, so it must not come from another file's static initialiser.
const std::array<Dm2500Layer, 23>& layers() {
    static const std::array<Dm2500Layer, 23> t = {{
        {"道路線（ライン）", 3, kArcFields, {"ROAD/ROADNTWK.ARC"}, false, Op::kPlainArcs},
        {"道路線（ノード）", 1, kNodeFields, {"ROAD/ROADNTWK.NOD"}, false, Op::kNodes},
        {"道路線（接続関係）", 0, kTieFields, {"ROAD/ROADNTWK.ARC", "ROAD/ROADNTWK.NOD"}, false,
         Op::kConnections, "ROAD/ROADNTWK.TIE"},
        {"行政界（ライン）", 3, kArcFields, {"GYOUSEI/GYOUSEI.ARC"}, true, Op::kPlainArcs},
        {"市区町村（ポリゴン）", 5, kSiTyoFields, {"GYOUSEI/GYOUSEI.ARC", "GYOUSEI/SI_TYO.PGN"}, true,
         Op::kAttributedPolygons, "GYOUSEI/SI_TYO.ATR"},
        {"市区町村（ポイント）", 1, kSiTyoFields, {"GYOUSEI/GYOUSEI.ARC", "GYOUSEI/SI_TYO.PGN"}, true,
         Op::kAttributedPoints, "GYOUSEI/SI_TYO.ATR"},
        {"大字・町丁目（ポリゴン）", 5, kTyomeFields, {"GYOUSEI/GYOUSEI.ARC", "GYOUSEI/TYOME.PGN"}, true,
         Op::kAttributedPolygons, "GYOUSEI/TYOME.ATR"},
        {"大字・町丁目（ポイント）", 1, kTyomeFields, {"GYOUSEI/GYOUSEI.ARC", "GYOUSEI/TYOME.PGN"}, true,
         Op::kAttributedPoints, "GYOUSEI/TYOME.ATR"},
        {"街区（ポリゴン）", 5, kGaikuFields, {"GAIKU/GAIKU.ARC", "GAIKU/GAIKU.PGN"}, false,
         Op::kAttributedPolygons, "GAIKU/GAIKU.ATR", 0, 1},
        {"街区（ポイント）", 1, kGaikuFields, {"GAIKU/GAIKU.ARC", "GAIKU/GAIKU.PGN"}, false,
         Op::kAttributedPoints, "GAIKU/GAIKU.ATR", 0, 1},
        {"公共建物（ポリゴン）", 5, {kFileId, kCode, kId, {"TMCODE", 'N', 6, 0}, kName48},
         {"TATEMONO/TATEMONO.ARC", "TATEMONO/TATEMONO.PGN"}, false, Op::kAttributedPolygons,
         "TATEMONO/TATEMONO.ATR", 0, 2},
        {"内水面（ポリゴン）", 5, {kFileId, kCode, kId, kName48}, {"MIZU/MIZU.ARC", "MIZU/MIZU.PGN"}, false,
         Op::kAttributedPolygons, "MIZU/MIZU.ATR"},
        {"鉄道（ライン）", 3, {kFileId, kCode, kTag, kId, kName64}, {"OTHERS/OTHERS.ARC"}, false,
         Op::kAttributedArcs, "OTHERS/TETUDOU.ATR", 2300},
        {"公園等場地（ポリゴン）", 5, {kFileId, kCode, kId, kName64}, {"OTHERS/OTHERS.ARC", "OTHERS/ZYOUTI.PGN"},
         false, Op::kAttributedPolygons, "OTHERS/ZYOUTI.ATR"},
        {"駅（ポイント）", 1, {kFileId, kCode, kId, kName48}, {"OTHERS/EKI.PNT"}, false, Op::kAttributedPoints,
         "OTHERS/EKI.ATR"},
        {"三角点（ポイント）", 1,
         {kFileId, kCode, kId, {"MESHCODE", 'N', 8, 0}, {"PNTCODE", 'C', 12, 0}, kName48, {"MAPCODE", 'C', 8, 0},
          {"IDO", 'N', 12, 3}, {"KEIDO", 'N', 12, 3}, {"SYUBETSU", 'C', 32, 0}, {"KEI", 'N', 2, 0},
          {"X", 'N', 10, 2}, {"Y", 'N', 10, 2}, {"ELEV", 'N', 10, 2}},
         {"KIJUNTEN/SANKAKU.PNT"}, false, Op::kAttributedPoints, "KIJUNTEN/SANKAKU.ATR"},
        {"直轄国道・中心線（ライン）", 3, {kFileId, kCode, kTag, kId, kName48}, {"KOKUDOU/KOKUDOU.ARC"}, false,
         Op::kAttributedArcs, "KOKUDOU/KOKUDOU.ATR", 2110},
        {"直轄国道（ノード）", 1, kNodeFields, {"KOKUDOU/KOKUDOU.NOD"}, false, Op::kNodes},
        {"直轄国道（接続関係）", 0, kTieFields, {"KOKUDOU/KOKUDOU.ARC", "KOKUDOU/KOKUDOU.NOD"}, false,
         Op::kConnections, "KOKUDOU/KOKUDOU.TIE"},
        {"直轄国道・境界線（ライン）", 3,
         {kFileId, kCode, kTag, kId, {"ARCID", 'N', 8, 0}, {"ICHI", 'N', 2, 0}}, {"KOKUDOU/KOKUDOU.ARC"}, false,
         Op::kAttributedArcs, "KOKUDOU/KOKUDOU.ATR", 2101, 0, 4, 2110, 2112},
        {"直轄河川・中心線（ライン）", 3, {kFileId, kCode, kTag, kId, kName48}, {"KASEN/KASEN.ARC"}, false,
         Op::kAttributedArcs, "KASEN/KASEN.ATR", 5122},
        {"直轄河川・区域（ポリゴン）", 5, {kFileId, kCode, kId, kName48, {"ARCID", 'N', 8, 0}, {"ICHI", 'N', 2, 0}},
         {"KASEN/KASEN.ARC", "KASEN/KASEN.PGN"}, false, Op::kAttributedPolygons, "KASEN/KASEN.ATR", 5121, 0, 4,
         5122},
        {"建物イメージ", 0, {}, {}, false, Op::kImages},
    }};
    return t;
}

}  // namespace

// n must be 1 to 23, as the index is not checked; layer 1 is element 0 and layer 23 element 22.
const Dm2500Layer& dm2500_layer(int n) { return layers()[static_cast<std::size_t>(n - 1)]; }

// Takes its label from layer 1, so the status text stays the same while the names are written. It
// reads the same .ARC file as that layer but has shape type 0, since it yields a table without
// geometry.
const Dm2500Layer& dm2500_road_name_layer() {
    static const Dm2500Layer names = {
        layers()[0].label, 0,
        {kFileId, kId, kName48, {"ALINAME1", 'C', 48, 0}, {"ALINAME2", 'C', 48, 0}, {"ALINAME3", 'C', 48, 0},
         {"ALINAME4", 'C', 48, 0}},
        {"ROAD/ROADNTWK.ARC"}, false, Op::kRoadNames, "ROAD/ROAD.ATR"};
    return names;
}

}  // namespace grivlet
