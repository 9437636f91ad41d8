/*
 * Describes the conversion dialogs as data: texts, list columns, layers, options, buttons and the
 * rule for the coordinate zone. Small helpers build the recurring parts, build() assembles the
 * table block by block, and dialog_catalogue() keeps the one copy that the lookups by id and by
 * class name search. The lookups hand out pointers into that table. Layer order and hidden columns
 * have to fit the data set behind a dialog, so a change here can need one there.
 */
#include "dialogs/catalogue.h"

namespace grivlet {
namespace {

using Cols = std::vector<ColumnSpec>;

LayerSpec L(std::string caption, std::string name) {
    LayerSpec l;
    // Must come before the caption is moved from on the next line. A caption holding "[DBF]", such
    // as "橋 [DBF]", marks a layer that gives a table and no shapes.
    l.table_only = caption.find("[DBF]") != std::string::npos;
    l.caption = std::move(caption);
    l.default_name = std::move(name);
    return l;
}

// A single name field without check box (the mesh dialogs, CsjDlg).
std::vector<LayerSpec> single(const std::string& label, const std::string& name) {
    // Without a check box the layer cannot be switched off in the dialog. The dialogs built with
    // this helper also set select_buttons to false.
    LayerSpec l;
    l.caption = label;
    l.default_name = name;
    l.has_check = false;
    return {l};
}

// Appends an untitled column of width 0 for the last cell of a row. For the XML sheet lists that
// cell holds the table position, and xml_chosen_sheets reads it with cells.back(), so nothing may
// be added behind it.
Cols with_hidden(Cols cols) {
    cols.push_back({"", 0});
    return cols;
}

// Caption and state of the search button vary with the dialog, while the map button is disabled in
// each. Two dialogs do without this helper: 2500 lists three buttons of its own and 10mv sets
// none.
std::vector<ButtonSpec> usual_buttons(const std::string& search_caption, bool search_enabled) {
    return {{1066, search_caption, search_enabled}, {1041, "地図による指定", false}};
}

// Offered by 25000, 200000 and jmc. In a radio option like this each choice carries its own
// number; the combos of dm have 0 in their choices and one number for the whole option instead.
OptionSpec sea_polygon() {
    return {"ポリゴンの海部", "sea", OptionKind::kRadio,
            {{"出力する", "yes", 1072}, {"出力しない", "no", 1073}}, 0, 0, -1};
}

// Shares the key "sea" and the numbers 1072 and 1073 with sea_polygon, but the meaning is turned
// round: 1072 is 出力しない here and 出力する there. The stored values differ as well (skip, zero, nodata
// against yes, no), so code reading "sea" must know which dialog it serves.
OptionSpec sea_mesh() {
    return {"海部", "sea", OptionKind::kRadio,
            {{"出力しない", "skip", 1072}, {"０で出力", "zero", 1073}, {"-9999で出力", "nodata", 1074}},
            0, 0, -1};
}

// Used by 10m, 5m and 10mv. These label their name field 出力ファイル名 and not シェープファイル名, because the
// result may also be a raster.
OptionSpec output_kind() {
    return {"出力ファイルの種類", "output", OptionKind::kRadio,
            {{"シェープファイル", "shape", 1098}, {"ASCII・ラスター", "grid", 1099}}, 0, 0, 1};
}

// Each block starts from a fresh DialogSpec, so a member it does not set keeps its default and
// nothing carries over from the block before. The blocks stand in ascending order of command.
std::vector<DialogSpec> build() {
    std::vector<DialogSpec> v;
    // Shared by 25000a, 2500a and 500. 座標系 is column 2, counted from 0, and the coordinate_column
    // of those dialogs relies on that place.
    const Cols file_name_cols = with_hidden({{"ﾌｧｲﾙ名", 80}, {"図名", 180}, {"座標系", 60}});
    // Shared by 25000, 200000 and jmc.
    const Cols frame_cols = with_hidden({{"図郭番号", 64}, {"図郭名", 128}, {"座標", 160}});
    // Shared by 250m, 1km and 110.
    const Cols mesh_cols = with_hidden({{"図郭番号", 64}, {"図郭名", 128}});
    // 25000 and 200000 offer the same six layers, so a change here alters both dialogs.
    const std::vector<LayerSpec> boundary_layers = {
        L("海岸線・行政界（ライン）", "lgyosei"),       L("海岸線・行政界（ポリゴン）", "pgyosei"),
        L("河川・湖沼（ライン）", "lmizu"),             L("河川・湖沼（ポリゴン）", "pmizu"),
        L("市区町村 代表点（ポイント）", "agyosei"),   L("河川・湖沼 代表点（ポイント）", "amizu")};

    {  // 1000
        DialogSpec d;
        d.id = "10000"; d.word = "10000"; d.class_name = "Cs10000Dlg"; d.resource = 143;
        d.command = 1000; d.caption = "数値地図10000(総合)"; d.registry_key = "S10000";
        d.prompt = "数値地図10000の入っているフォルダーを指定してください"; d.on_chooser = true;
        // Differs from frame_cols in the titles, 図葉 in place of 図郭, so the shared list does not
        // fit.
        d.columns = with_hidden({{"図葉番号", 64}, {"図葉名", 128}, {"座標", 160}});
        d.layers = {L("全ての線情報（ライン）", "all"), L("行政界（ライン）", "gyosei"),
                    L("道路（ライン）", "road"),       L("鉄道（ライン）", "tetsudo"),
                    L("水部（ライン）", "suibu"),      L("建物記号（ポイント）", "tatemono"),
                    L("基準点（ポイント）", "kijun"),  L("注記（ポイント）", "chuki")};
        d.buttons = usual_buttons("都道府県検索", false);
        v.push_back(d);
    }
    {  // 1001
        DialogSpec d;
        d.id = "25000"; d.word = "25000"; d.class_name = "Cs25000Dlg"; d.resource = 142;
        d.command = 1001; d.caption = "数値地図25000(行政界・海岸線)"; d.registry_key = "S25000";
        // The "\n" breaks this long prompt into two lines.
        d.prompt = "数値地図25000（海岸線・行政界）（平成12年版以前の刊行）の\n入っているフォルダーを指定してください";
        d.columns = frame_cols;
        d.layers = boundary_layers;
        d.options = {sea_polygon()};
        d.buttons = usual_buttons("都道府県検索", false);
        v.push_back(d);
    }
    {  // 1002
        DialogSpec d;
        d.id = "200000"; d.word = "200000"; d.class_name = "Cs200000Dlg"; d.resource = 138;
        d.command = 1002; d.caption = "数値地図200000(行政界・海岸線)"; d.registry_key = "S200000";
        d.prompt = "数値地図200000（海岸線・行政界）の入っているフォルダーを指定してください";
        d.columns = frame_cols;
        d.layers = boundary_layers;
        d.options = {sea_polygon()};
        d.buttons = usual_buttons("都道府県検索", false);
        v.push_back(d);
    }
    {  // 1003
        DialogSpec d;
        d.id = "50m"; d.word = "50m"; d.class_name = "Cs50mDlg"; d.resource = 139;
        d.command = 1003; d.caption = "数値地図50mメッシュ(標高)"; d.registry_key = "H50M";
        d.prompt = "数値地図50mメッシュ（標高）の入っているフォルダーを指定してください";
        d.columns = with_hidden({{"図郭番号", 64}, {"図郭名", 128}});
        // The tree views are set for this dialog alone, which is also the one that turns the
        // double click off.
        d.tree_views = true;
        d.layers = single("シェープファイル名", "mesh50");
        d.name_label = "シェープファイル名";
        d.options = {sea_mesh()};
        d.buttons = usual_buttons("都道府県検索", false);
        d.select_buttons = false;
        d.double_click = false;
        v.push_back(d);
    }
    {  // 1004
        DialogSpec d;
        d.id = "250m"; d.word = "250m"; d.class_name = "Cs250mDlg"; d.resource = 140;
        d.command = 1004; d.caption = "数値地図250mメッシュ(標高)"; d.registry_key = "H250M";
        d.prompt = "数値地図250mメッシュ（標高）の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = mesh_cols;
        d.layers = single("シェープファイル名", "mesh250");
        d.name_label = "シェープファイル名";
        d.options = {sea_mesh()};
        d.buttons = usual_buttons("都道府県検索", false);
        d.select_buttons = false;
        v.push_back(d);
    }
    {  // 1005
        DialogSpec d;
        d.id = "1km"; d.word = "1km"; d.class_name = "Cs1kmDlg"; d.resource = 141;
        d.command = 1005; d.caption = "数値地図1kmメッシュ(標高/平均標高)"; d.registry_key = "H1KM";
        d.prompt = "数値地図1kmメッシュ（標高・平均標高）の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = mesh_cols;
        d.layers = single("シェープファイル名", "mesh1k");
        d.name_label = "シェープファイル名";
        // Adds a second choice to the sea one: "kind" tells plain elevation (elev) from mean
        // elevation (mean). The two options have separate keys, so they are chosen independently.
        d.options = {sea_mesh(),
                     {"標高／平均標高", "kind", OptionKind::kRadio,
                      {{"標高", "elev", 1080}, {"平均標高", "mean", 1081}}, 0, 0, -1}};
        d.buttons = usual_buttons("都道府県検索", false);
        d.select_buttons = false;
        v.push_back(d);
    }
    {  // 1006
        DialogSpec d;
        d.id = "jmc"; d.word = "jmc"; d.class_name = "CfdmapDlg"; d.resource = 144;
        // The registry key is fdmap while the id is jmc; registry_path uses the former, so
        // changing the id would not move the stored parameters.
        d.command = 1006; d.caption = "JMCマップ(日本) "; d.registry_key = "fdmap";
        d.prompt = "JMCマップ（日本）の入っているフォルダーを指定してください"; d.on_chooser = true;
        d.columns = frame_cols;
        d.layers = {L("全ての線情報（ライン）", "all"), L("行政界（ライン）", "gyosei"),
                    L("道路（ライン）", "road"),       L("鉄道（ライン）", "tetsudo"),
                    L("河川等（ライン）", "kasen"),    L("行政界（ポリゴン）", "gyoseipoly"),
                    L("注記（ポイント）", "chuki")};
        d.options = {sea_polygon()};
        d.buttons = usual_buttons("都道府県検索", false);
        v.push_back(d);
    }
    {  // 1007
        DialogSpec d;
        d.id = "110"; d.word = "110"; d.class_name = "Cs110Dlg"; d.resource = 145;
        d.command = 1007; d.caption = "国土数値情報1/10細分区画土地利用データ"; d.registry_key = "T110";
        d.prompt = "国土数値情報1/10細分区画土地利用の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = mesh_cols;
        d.layers = single("シェープファイル名", "tochiriyo");
        d.name_label = "シェープファイル名";
        d.buttons = usual_buttons("都道府県検索", false);
        d.select_buttons = false;
        v.push_back(d);
    }
    {  // 1008
        DialogSpec d;
        d.id = "2500"; d.word = "2500"; d.class_name = "Cs2500Dlg"; d.resource = 131;
        d.command = 1008; d.caption = "数値地図2500(空間データ基盤)"; d.registry_key = "S2500";
        d.prompt = "数値地図2500（空間データ基盤）の入っているフォルダーを指定してください";
        // These columns do not pass through with_hidden, so the last one is visible. hidden_column
        // is therefore set to false; the two settings have to change together.
        d.columns = {{"ﾌｫﾙﾀﾞ名", 64}, {"市区町村名", 128}, {"座標", 160}};
        d.hidden_column = false;
        // The two "[DBF]" rows, roadntwk and kokuntwk, become table-only through L.
        d.layers = {L("道路線（ライン）", "road"),                 L("道路線（ノード）", "roadnode"),
                    L("道路線（接続関係） [DBF]", "roadntwk"),     L("行政界（ライン）", "gyosei"),
                    L("市区町村（ポリゴン）", "si_tyo"),           L("市区町村名（ポイント）", "si_tyon"),
                    L("大字・町丁目（ポリゴン）", "tyome"),        L("大字・町丁目名（ポイント）", "tyomen"),
                    L("街区（ポリゴン）", "gaiku"),                L("街区名（ポイント）", "gaikun"),
                    L("公共建物（ポリゴン）", "tatemono"),         L("内水面（ポリゴン）", "mizu"),
                    L("鉄道（ライン）", "tetudo"),                 L("公園等場地（ポリゴン）", "zyouti"),
                    L("駅（ポイント）", "eki"),                    L("三角点（ポイント）", "sankaku"),
                    L("直轄国道中心線（ライン）", "kokudoc"),      L("直轄国道（ノード）", "kokunode"),
                    L("直轄国道（接続関係） [DBF]", "kokuntwk"),   L("直轄国道境界線（ライン）", "kokudok"),
                    L("直轄河川中心線（ライン）", "kasenc"),       L("直轄河川区域（ポリゴン）", "kasenk")};
        // The image row keeps its check box but has no name field, so it is built apart from the
        // list and appended as the last row.
        LayerSpec image = L("建物イメージ（イメージ）", "");
        image.has_name = false;
        d.layers.push_back(image);
        d.buttons = {{1066, "市区町村検索", true}, {1041, "地図による指定", false}, {1097, "オプション", false}};
        v.push_back(d);
    }
    {  // 1009
        DialogSpec d;
        d.id = "10m"; d.word = "10m"; d.class_name = "Cs10mTDlg"; d.resource = 151;
        d.command = 1009; d.caption = "細密数値情報(10mメッシュ土地利用)"; d.registry_key = "T10M";
        d.prompt = "10mメッシュ土地利用の入っているフォルダーを指定してください"; d.on_chooser = true;
        d.columns = with_hidden({{"図郭番号", 64}, {"座標", 160}});
        // The default name is empty here, unlike the mesh dialogs above that suggest one such as
        // "mesh50".
        d.layers = single("出力ファイル名", "");
        d.name_label = "出力ファイル名";
        d.options = {output_kind()};
        d.buttons = usual_buttons("市区町村選択", true);
        d.select_buttons = false;
        v.push_back(d);
    }
    {  // 1010
        DialogSpec d;
        d.id = "25000a"; d.word = "25000a"; d.class_name = "Cs25000aDlg"; d.resource = 156;
        d.command = 1010; d.caption = "数値地図25000(空間データ基盤)"; d.registry_key = "S25000a";
        d.prompt = "数値地図25000（空間データ基盤）の入っているフォルダーを指定してください";
        d.columns = file_name_cols;
        // Seventeen layers. The JPGIS edition (25000b) has nineteen, with polygon rows inserted at
        // the third and fifth place, so from the third layer on the row numbers of the two dialogs
        // differ.
        d.layers = {L("道路区間（ライン）", "dourokukan"),         L("道路節点（ポイント）", "dourosetten"),
                    L("水域界（ライン）", "suiikikai"),            L("行政界（ライン）", "gyouseikai"),
                    L("行政代表点（ポイント）", "gyouseidaihyoten"), L("橋 [DBF]", "hashi"),
                    L("トンネル [DBF]", "tonneru"),                L("雪覆い [DBF]", "yukiooi"),
                    L("鉄道区間（ライン）", "tetsudokukan"),       L("鉄道節点（ポイント）", "tetsudosetten"),
                    L("駅 [DBF]", "eki"),                          L("河川区間（ライン）", "kasenkukan"),
                    L("河川節点（ポイント）", "kasensetten"),      L("基準点（ポイント）", "kijunten"),
                    L("メッシュ標高（ポイント）", "meshhyoko"),    L("公共施設（ポイント）", "kokyoshisetsu"),
                    L("地名（ポイント）", "chimei")};
        // The choice of issue date, June 2002 (平成14年) and later or May and earlier, exists in this
        // dialog alone.
        d.options = {{"発行日(平成14年6月以降/以前)", "issue", OptionKind::kRadio,
                      {{"6月以降", "after", 1110}, {"5月以前", "before", 1111}}, 0, 0, -1}};
        d.buttons = usual_buttons("図名検索", false);
        d.drop_edit = false;
        // Counted from 0: ﾌｧｲﾙ名, 図名, 座標系. 25000x and 25000tx list no 座標系 and leave this member at
        // its default.
        d.coordinate_column = 2;
        d.zone_rule = ZoneRule::kJgd2000OrTokyo;
        v.push_back(d);
    }
    {  // 1011
        DialogSpec d;
        d.id = "2500a"; d.word = "2500a"; d.class_name = "Cs2500aDlg"; d.resource = 158;
        d.command = 1011; d.caption = "数値地図2500(空間データ基盤)  地理情報標準対応";
        d.registry_key = "S2500a";
        d.prompt = "数値地図2500（空間データ基盤）地理情報標準対応の入っているフォルダーを指定してください";
        d.columns = file_name_cols;
        d.layers = {L("行政界（ライン）", "gyoseikai"),        L("市区町村区域（ポリゴン）", "shikuiki"),
                    L("字・町丁目区域（ポリゴン）", "azakuiki"), L("街区界（ライン）", "gaikukai"),
                    L("街区区域（ポリゴン）", "gaikukuiki"),   L("鉄道（ライン）", "tetsudo"),
                    L("駅（ポイント）", "eki"),                L("道路線（ライン）", "dorosen"),
                    L("道路節点（ポイント）", "dorosetten"),   L("場地界（ライン）", "jochikai"),
                    L("場地区域（ポリゴン）", "jochikuiki"),   L("水部界（ライン）", "suibukai"),
                    L("水部区域（ポリゴン）", "suibukuiki"),   L("公共建物界（ライン）", "tatemonokai"),
                    L("公共建物区域（ポリゴン）", "tatemonokuiki"), L("三角点（ポイント）", "sankakuten")};
        d.buttons = usual_buttons("市区町村検索", false);
        d.drop_edit = false;
        d.coordinate_column = 2;
        // The zone comes from a rule of its own here; of the dialogs with that column, 500 and
        // 25000b use kFixed2000 instead.
        d.zone_rule = ZoneRule::kLeadingNumber2000;
        v.push_back(d);
    }
    {  // 1012
        DialogSpec d;
        // word is not set here, nor in 25000b and sj; where it is set, it equals the id.
        d.id = "5m"; d.class_name = "Cs5mDlg"; d.resource = 157;
        d.command = 1012; d.caption = "数値地図5m/2m/1mメッシュ(標高)"; d.registry_key = "H5M";
        d.prompt = "数値地図5m/2m/1mメッシュ（標高）の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = with_hidden({{"図名", 64}, {"座標", 160}});
        d.layers = single("出力ファイル名", "mesh");
        d.name_label = "出力ファイル名";
        d.options = {output_kind()};
        d.buttons = usual_buttons("図名検索", false);
        d.select_buttons = false;
        v.push_back(d);
    }
    {  // 1013
        DialogSpec d;
        d.id = "500"; d.word = "500"; d.class_name = "Cs500Dlg"; d.resource = 159;
        d.command = 1013; d.caption = "数値地図500万(総合)"; d.registry_key = "S500";
        d.prompt = "数値地図500万（総合）の入っているフォルダーを指定してください"; d.on_chooser = true;
        d.columns = file_name_cols;
        d.layers = {L("境界（ライン）", "kyokai"),             L("都市（ポイント）", "toshi"),
                    L("道路（ライン）", "doro"),               L("鉄道（ライン）", "tetsudo"),
                    L("フェリー航路（ライン）", "koro"),       L("空港（ポイント）", "kuko"),
                    L("港（ポイント）", "minato"),             L("水部界（ライン）", "suibukai"),
                    L("水部区域（ポリゴン）", "suibukuiki"),   L("等高線（ライン）", "tokosen"),
                    L("等深線（ライン）", "toshinsen"),        L("山岳標高点（ポイント）", "sangakuhyokoten"),
                    L("水深点（ポイント）", "suishinten"),     L("注記（ポイント）", "chuki")};
        d.buttons = usual_buttons("図名検索", false);
        d.drop_edit = false;
        d.coordinate_column = 2;
        d.zone_rule = ZoneRule::kFixed2000;
        v.push_back(d);
    }
    {  // 1014
        DialogSpec d;
        d.id = "25000x"; d.word = "25000x"; d.class_name = "Cs25000xDlg"; d.resource = 160;
        d.command = 1014; d.caption = "数値地図25000(行政界・海岸線) 地理情報標準(JPGIS)対応";
        d.registry_key = "S25000x";
        d.prompt = "数値地図25000（行政界・海岸線）地理情報標準対応の入っているフォルダーを指定してください";
        // With no 座標系 column there is no coordinate_column to set, and the zone rule is the fixed
        // one.
        d.columns = with_hidden({{"ﾌｧｲﾙ名", 130}, {"図名", 80}});
        d.layers = {L("行政界（ライン）", "lgyosei"),       L("海岸線（ライン）", "lkaigan"),
                    L("行政区域（ポリゴン）", "pgyosei"),   L("行政・代表点（ポイント）", "agyosei"),
                    L("水部界（ライン）", "lmizu"),         L("水部区域（ポリゴン）", "pmizu"),
                    L("水部・代表点（ポイント）", "amizu")};
        d.buttons = usual_buttons("図名検索", false);
        d.drop_edit = false;
        d.zone_rule = ZoneRule::kFixed2000;
        v.push_back(d);
    }
    {  // 1015
        DialogSpec d;
        // Class name and registry key end in t2 here and in t1 for 5000tx, and both contain 25000.
        // Neither can be derived from the id, so a lookup by class name needs exactly these texts.
        d.id = "25000tx"; d.word = "25000tx"; d.class_name = "Cs25000t2Dlg"; d.resource = 162;
        d.command = 1015; d.caption = "数値地図25000(土地条件) 地理情報標準対応";
        d.registry_key = "S25000t2";
        d.prompt = "数値地図25000（土地条件）地理情報標準対応の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = with_hidden({{"ﾌｧｲﾙ名", 130}, {"図名", 120}});
        d.layers = {L("地形分類（ライン）", "lchikei"), L("等高線（ライン）", "contour"),
                    L("地形分類（ポリゴン）", "pchikei")};
        d.buttons = usual_buttons("図名検索", true);
        d.drop_edit = false;
        d.zone_rule = ZoneRule::kFixed2000;
        v.push_back(d);
    }
    {  // 1016
        DialogSpec d;
        d.id = "5000tx"; d.word = "5000tx"; d.class_name = "Cs25000t1Dlg"; d.resource = 161;
        d.command = 1016; d.caption = "数値地図5000(土地利用) 地理情報標準対応";
        d.registry_key = "S25000t1";
        d.prompt = "数値地図5000（土地利用）地理情報標準対応の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = with_hidden({{"ﾌｧｲﾙ名", 100}, {"図名", 80}, {"座標系", 90}});
        // Built with L and not with single(), so the caption stays that of a layer and no
        // name_label is set. The check box is taken away all the same, as this is the one output
        // of the dialog.
        LayerSpec only = L("土地利用区域（ポリゴン）", "tochiriyo");
        only.has_check = false;
        d.layers = {only};
        d.buttons = usual_buttons("図名検索", false);
        d.select_buttons = false;
        d.drop_edit = false;
        d.coordinate_column = 2;
        d.zone_rule = ZoneRule::kTenthByte2000;
        v.push_back(d);
    }
    {  // 1017
        DialogSpec d;
        d.id = "25000b"; d.class_name = "Cs25000bDlg"; d.resource = 164;
        d.command = 1017; d.caption = "数値地図25000(空間データ基盤) JPGIS準拠版";
        d.registry_key = "S25000b";
        d.prompt = "数値地図25000（空間データ基盤）JPGIS準拠版の入っているフォルダーを指定してください";
        // 座標系 has width 0 because its cells are empty in this data set. It must stay in the list:
        // sheet_rows fills three cells before the hidden position, so dropping it would shift the
        // position out of its column.
        d.columns = with_hidden({{"ﾌｧｲﾙ名", 80}, {"図名", 180}, {"座標系", 0}});
        // Row n here is row n of kLayers in the layer table, and the run looks up its switches and
        // names by that index. Adding, removing or moving a layer has to be done in both places.
        d.layers = {L("道路区間（ライン）", "dourokukan"),         L("道路節点（ポイント）", "dourosetten"),
                    L("水域界（ポリゴン）", "suiiki"),             L("水域界（ライン）", "suiikikai"),
                    L("行政界（ポリゴン）", "gyousei"),            L("行政界（ライン）", "gyouseikai"),
                    L("行政代表点（ポイント）", "gyouseidaihyoten"), L("橋 [DBF]", "hashi"),
                    L("トンネル [DBF]", "tonneru"),                L("雪覆い [DBF]", "yukiooi"),
                    L("鉄道区間（ライン）", "tetsudokukan"),       L("鉄道節点（ポイント）", "tetsudosetten"),
                    L("駅 [DBF]", "eki"),                          L("河川区間（ライン）", "kasenkukan"),
                    L("河川節点（ポイント）", "kasensetten"),      L("基準点（ポイント）", "kijunten"),
                    L("メッシュ標高（ポイント）", "meshhyoko"),    L("公共施設（ポイント）", "kokyoshisetsu"),
                    L("地名（ポイント）", "chimei")};
        d.buttons = usual_buttons("図名検索", false);
        d.drop_edit = false;
        d.coordinate_column = 2;
        // Agrees with Sdf25kDataSet::zone_code, which returns 2000 whatever the request holds.
        d.zone_rule = ZoneRule::kFixed2000;
        v.push_back(d);
    }
    {  // 1085
        DialogSpec d;
        d.id = "dm"; d.word = "dm"; d.class_name = "CdmDlg"; d.resource = 148;
        d.command = 1085; d.caption = "ディジタルマッピングデータ"; d.registry_key = "DM";
        d.prompt = "ディジタルマッピングデータの入っているフォルダーを指定してください";
        d.columns = with_hidden(
            {{"図郭番号", 64}, {"図郭名称", 128}, {"タイトル名", 160}, {"座標", 160}});
        // This dialog has an item list and sets no layers; it is also the one that does not store
        // names.
        d.item_list = true;
        d.stores_names = false;
        OptionSpec zone{"座標系", "zone", OptionKind::kCombo, {}, 0, 1107, -1};
        // Fills the combo with "1" to "19", caption and value being the same text. The 0 stands
        // where a radio choice has its number; the combo itself carries 1107.
        for (int z = 1; z <= 19; ++z)
            zone.choices.push_back({std::to_string(z), std::to_string(z), 0});
        OptionSpec datum{"測地系", "datum", OptionKind::kCombo,
                         {{"日本測地系", "tokyo", 0}, {"世界測地系", "jgd2000", 0}}, 0, 1112, -1};
        d.options = {zone, datum};
        d.default_projection = 1;
        d.buttons = usual_buttons("都道府県検索", false);
        v.push_back(d);
    }
    {  // 1086
        DialogSpec d;
        d.id = "10mv"; d.word = "10mv"; d.class_name = "Cs10mvDlg"; d.resource = 154;
        d.command = 1086; d.caption = "数値地図10mメッシュ(火山標高)"; d.registry_key = "V10M";
        d.prompt = "数値地図10mメッシュ（火山標高）の入っているフォルダーを指定してください";
        d.on_chooser = true;
        d.columns = with_hidden({{"図　名", 160}, {"座標系", 48}});
        // As in 10m there is no suggested name, so the field starts empty.
        d.layers = single("出力ファイル名", "");
        d.name_label = "出力ファイル名";
        // Besides the kind of output, the year of the CD is asked for, split between H18 and H19.
        // No other dialog has this option.
        d.options = {output_kind(),
                     {"CDの発行年", "year", OptionKind::kRadio,
                      {{"H19以降", "h19", 1116}, {"H18以前", "h18", 1117}}, 0, 0, -1}};
        // add_all is off and single_target on in this dialog alone. It also leaves its buttons at
        // the default.
        d.add_all = false;
        d.select_buttons = false;
        d.single_target = true;
        v.push_back(d);
    }
    {  // 1108
        DialogSpec d;
        d.id = "sj"; d.class_name = "CsjDlg"; d.resource = 155;
        d.command = 1108; d.caption = "国土数値情報"; d.registry_key = "SJ";
        d.prompt = "国土数値情報の入っているフォルダーを指定してください";
        // cli and converts are both false for this entry and for no other. Code that goes through
        // the catalogue to convert or to offer command line names has to test them, since the
        // lookups return this dialog like the rest.
        d.cli = false;
        d.columns = with_hidden({{"ﾌｧｲﾙ名", 64}, {"ﾃﾞｰﾀｺｰﾄﾞ", 64}, {"種別", 64}});
        d.layers = single("シェープファイル名", "");
        d.name_label = "シェープファイル名";
        // A group of check boxes instead of a single choice. Key and values are empty, so unlike
        // the radio options it has no text by which a setting could be named.
        d.options = {{"出力種別", "", OptionKind::kChecks,
                      {{"ポイント（ノード）", "", 0}, {"ライン", "", 0}, {"ポリゴン", "", 0},
                       {"台帳（別ファイル）", "", 0}},
                      0, 0, -1}};
        d.buttons = usual_buttons("都道府県検索", false);
        d.select_buttons = false;
        d.converts = false;
        d.zone_rule = ZoneRule::kNone;
        v.push_back(d);
    }
    return v;
}

}  // namespace

const std::vector<DialogSpec>& dialog_catalogue() {
    // Built at the first call and constant from then on, so references and pointers into the table
    // stay valid while the program runs.
    static const std::vector<DialogSpec> table = build();
    return table;
}

// Compares the whole id, so "25000" does not find "25000a". An unknown id gives a null pointer,
// which the caller has to test for.
const DialogSpec* find_dialog_spec(std::string_view id) {
    for (const auto& d : dialog_catalogue())
        if (d.id == id) return &d;
    return nullptr;
}

// Returns the first entry with that class name; the names in the table are all different, and a
// new entry must keep it so, or it would be hidden behind the earlier one. An unknown name gives a
// null pointer.
const DialogSpec* find_dialog_spec_by_class(std::string_view class_name) {
    for (const auto& d : dialog_catalogue())
        if (d.class_name == class_name) return &d;
    return nullptr;
}

// Built from registry_key and not from the id: for 50m the part before "Parameters" is H50M. The
// keys in the table all differ, which keeps the stored parameters of the dialogs apart.
std::string registry_path(const DialogSpec& def) {
    return "Software\\Halvorn\\Plotmere\\" + def.registry_key + "\\Parameters";
}

}  // namespace grivlet
