/*
 * Declares which XML elements become which output sets and which of their children fill the
 * columns. Short constexpr builders keep a field to one entry, and each row begins with kId. The
 * row index identifies the output, so inserting or reordering rows shifts the layer switches, file
 * names and dialog rows that go with it.
 */
#include "convert/xml/sdf25k_layers.h"

namespace grivlet::xml {
namespace {

// Field notation: T = a "C" field, I = an "N" field without decimals,
// N = an "N" field with decimals; R = the child's `idref` under a code.
constexpr FieldDef kId{"", 0, "", "ID", 'C', 16, 0};
constexpr FieldDef T(std::string_view xml, std::string_view dbf, int width) {
    return {xml, 0, "", dbf, 'C', width, 0};
}
constexpr FieldDef I(std::string_view xml, std::string_view dbf, int width) {
    return {xml, 0, "", dbf, 'N', width, 0};
}
constexpr FieldDef N(std::string_view xml, std::string_view dbf, int width, int decimals) {
    return {xml, 0, "", dbf, 'N', width, decimals};
}
// Several R fields may name the same child element; the code then tells them apart, as with 道路施設
// under Br, Tn and Sn, which feed three columns. The width 16 equals that of the ID column.
constexpr FieldDef R(std::string_view xml, std::string_view code, std::string_view dbf) {
    return {xml, 1, code, dbf, 'C', 16, 0};
}

// One element can feed two sets: 行政区域 has a polygon row and, with 代表点, a point row. The kTableOnly
// rows name no geometry, hence their empty second text. The order is that of the layers in the
// 25000b dialog.
const std::vector<LayerDef> kLayers = {
    {"道路区間", "線", kLines, "道路区間",
     {kId, T("名称", "NAMAE", 50), T("状態", "JOUTAI", 20), T("有料", "YURYO", 10),
      T("種別", "SYUBETSU", 20), I("国道番号", "KOKUBANGO", 6), T("幅員", "FUKUIN", 20),
      T("存在期間", "SONKIKAN", 20), R("道路施設", "Br", "HASHI"), R("道路施設", "Tn", "TONNERU"),
      R("道路施設", "Sn", "YUKIOOI")}},
    {"道路節点", "点", kPoints, "道路節点", {kId}},
    {"水域", "面", kPolygons, "水域ポリゴン", {kId, T("名称", "NAMAE", 20)}},
    {"水域界", "線", kLines, "水域界", {kId, T("種別", "SYURUI", 20)}},
    {"行政区域", "面", kPolygons, "行政界ポリゴン", {kId, T("名称", "NAMAE", 50), T("種別", "SYUBETSU", 20)}},
    {"行政界", "線", kLines, "行政界ライン", {kId, T("状態", "JOUTAI", 20), T("種別", "SYURUI", 20)}},
    {"行政区域", "代表点", kPoints, "行政代表点", {kId, T("名称", "NAMAE", 50), T("種別", "SYUBETSU", 20)}},
    {"橋", "", kTableOnly, "橋", {kId, T("名称", "NAMAE", 50)}},
    {"トンネル", "", kTableOnly, "トンネル", {kId, T("名称", "NAMAE", 50)}},
    {"雪覆い", "", kTableOnly, "雪覆い", {kId, T("名称", "NAMAE", 50)}},
    {"鉄道区間", "線", kLines, "鉄道区間",
     {kId, T("名称", "NAMAE", 50), T("状態", "JOUTAI", 20), T("種別", "SYUBETSU", 20),
      T("存在期間", "SONKIKAN", 20), R("鉄道施設", "St", "EKI"), R("鉄道施設", "Br", "HASHI"),
      R("鉄道施設", "Tn", "TONNERU"), R("鉄道施設", "Sn", "YUKIOOI")}},
    {"鉄道節点", "点", kPoints, "鉄道節点", {kId}},
    {"駅", "", kTableOnly, "駅", {kId, T("名称", "NAMAE", 50)}},
    {"河川区間", "線", kLines, "河川区間",
     {kId, T("名称", "NAMAE", 50), T("状態", "JOUTAI", 20), T("種別", "SYUBETSU", 20)}},
    {"河川節点", "点", kPoints, "河川節点", {kId}},
    {"基準点", "点", kPoints, "基準点",
     {kId, T("名称", "NAMAE", 50), T("種類", "SYURUI", 20), T("等級", "TOKYU", 20), N("標高", "HYOKO", 9, 4)}},
    {"メッシュ標高", "点", kPoints, "メッシュ標高", {kId, N("標高", "HYOKO", 7, 2)}},
    {"公共施設", "点", kPoints, "公共施設",
     {kId, T("名称", "NAMAE", 50), T("種類", "SYURUI", 20), T("所在地", "JYUSYO", 80)}},
    {"地名", "点", kPoints, "地名", {kId, T("名称", "NAMAE", 50), T("種類", "SYURUI", 20)}},
};

}  // namespace

// The table has static storage, so sdf25k_settings can keep its address.
const std::vector<LayerDef>& sdf25k_layers() { return kLayers; }

}  // namespace grivlet::xml
