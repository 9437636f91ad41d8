// The catalogue rows of the twenty-one dialogs, checked as one table.
#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "dialogs/catalogue.h"
#include "dialogs/cdm_dlg.h"
#include "dialogs/converter_dialog.h"
#include "dialogs/cs50m_trees.h"
#include "platform/cp932.h"

namespace grivlet {
namespace {

// One expected row, compared by EveryDialogRow with the catalogue entry of the same id. Texts are
// UTF-8 as in the source, and the model's own captions are compared only after J has converted
// them.
struct Expect {
    const char* id;
    const char* class_name;
    const char* caption;
    const char* key;
    // When this is 0, as for "dm", the four layer texts below are null and the test skips them.
    std::size_t layers;
    const char* first_layer;  // caption; default name
    const char* first_name;
    const char* last_layer;
    const char* last_name;
    // Order counts here: entry i is compared with option i of the dialog.
    std::vector<const char*> options;  // cli names
    // A hidden column is left out of this list and is checked separately for an empty heading and
    // zero width.
    std::vector<const char*> headings;  // visible columns
    bool drop_edit;
    // True where the catalogue entry names a column to compare, meaning its coordinate_column is
    // not negative. Such dialogs refuse to mix coordinate systems in the target list.
    bool coordinate_rule;
};

// Rows are looked up by id, so their order need not follow the catalogue, but their number must
// equal its size. A new dialog therefore needs a row here and a new class count at the end of
// EveryDialogRow.
const Expect kTable[] = {
    {"10000", "Cs10000Dlg", "数値地図10000(総合)", "S10000", 8, "全ての線情報（ライン）", "all",
     "注記（ポイント）", "chuki", {}, {"図葉番号", "図葉名", "座標"}, true, false},
    {"25000", "Cs25000Dlg", "数値地図25000(行政界・海岸線)", "S25000", 6, "海岸線・行政界（ライン）",
     "lgyosei", "河川・湖沼 代表点（ポイント）", "amizu", {"sea"}, {"図郭番号", "図郭名", "座標"}, true, false},
    {"200000", "Cs200000Dlg", "数値地図200000(行政界・海岸線)", "S200000", 6, "海岸線・行政界（ライン）",
     "lgyosei", "河川・湖沼 代表点（ポイント）", "amizu", {"sea"}, {"図郭番号", "図郭名", "座標"}, true, false},
    {"50m", "Cs50mDlg", "数値地図50mメッシュ(標高)", "H50M", 1, "シェープファイル名", "mesh50",
     "シェープファイル名", "mesh50", {"sea"}, {"図郭番号", "図郭名"}, true, false},
    {"250m", "Cs250mDlg", "数値地図250mメッシュ(標高)", "H250M", 1, "シェープファイル名", "mesh250",
     "シェープファイル名", "mesh250", {"sea"}, {"図郭番号", "図郭名"}, true, false},
    {"1km", "Cs1kmDlg", "数値地図1kmメッシュ(標高/平均標高)", "H1KM", 1, "シェープファイル名", "mesh1k",
     "シェープファイル名", "mesh1k", {"sea", "kind"}, {"図郭番号", "図郭名"}, true, false},
    {"jmc", "CfdmapDlg", "JMCマップ(日本) ", "fdmap", 7, "全ての線情報（ライン）", "all", "注記（ポイント）",
     "chuki", {"sea"}, {"図郭番号", "図郭名", "座標"}, true, false},
    {"110", "Cs110Dlg", "国土数値情報1/10細分区画土地利用データ", "T110", 1, "シェープファイル名",
     "tochiriyo", "シェープファイル名", "tochiriyo", {}, {"図郭番号", "図郭名"}, true, false},
    {"2500", "Cs2500Dlg", "数値地図2500(空間データ基盤)", "S2500", 23, "道路線（ライン）", "road",
     "建物イメージ（イメージ）", "", {}, {"ﾌｫﾙﾀﾞ名", "市区町村名", "座標"}, true, false},
    {"10m", "Cs10mTDlg", "細密数値情報(10mメッシュ土地利用)", "T10M", 1, "出力ファイル名", "",
     "出力ファイル名", "", {"output"}, {"図郭番号", "座標"}, true, false},
    {"25000a", "Cs25000aDlg", "数値地図25000(空間データ基盤)", "S25000a", 17, "道路区間（ライン）",
     "dourokukan", "地名（ポイント）", "chimei", {"issue"}, {"ﾌｧｲﾙ名", "図名", "座標系"}, false, true},
    {"2500a", "Cs2500aDlg", "数値地図2500(空間データ基盤)  地理情報標準対応", "S2500a", 16,
     "行政界（ライン）", "gyoseikai", "三角点（ポイント）", "sankakuten", {}, {"ﾌｧｲﾙ名", "図名", "座標系"},
     false, true},
    {"5m", "Cs5mDlg", "数値地図5m/2m/1mメッシュ(標高)", "H5M", 1, "出力ファイル名", "mesh", "出力ファイル名",
     "mesh", {"output"}, {"図名", "座標"}, true, false},
    {"500", "Cs500Dlg", "数値地図500万(総合)", "S500", 14, "境界（ライン）", "kyokai", "注記（ポイント）",
     "chuki", {}, {"ﾌｧｲﾙ名", "図名", "座標系"}, false, true},
    {"25000x", "Cs25000xDlg", "数値地図25000(行政界・海岸線) 地理情報標準(JPGIS)対応", "S25000x", 7,
     "行政界（ライン）", "lgyosei", "水部・代表点（ポイント）", "amizu", {}, {"ﾌｧｲﾙ名", "図名"}, false, false},
    {"25000tx", "Cs25000t2Dlg", "数値地図25000(土地条件) 地理情報標準対応", "S25000t2", 3,
     "地形分類（ライン）", "lchikei", "地形分類（ポリゴン）", "pchikei", {}, {"ﾌｧｲﾙ名", "図名"}, false, false},
    {"5000tx", "Cs25000t1Dlg", "数値地図5000(土地利用) 地理情報標準対応", "S25000t1", 1,
     "土地利用区域（ポリゴン）", "tochiriyo", "土地利用区域（ポリゴン）", "tochiriyo", {},
     {"ﾌｧｲﾙ名", "図名", "座標系"}, false, true},
    {"25000b", "Cs25000bDlg", "数値地図25000(空間データ基盤) JPGIS準拠版", "S25000b", 19,
     "道路区間（ライン）", "dourokukan", "地名（ポイント）", "chimei", {}, {"ﾌｧｲﾙ名", "図名", "座標系"}, false,
     true},
    {"dm", "CdmDlg", "ディジタルマッピングデータ", "DM", 0, nullptr, nullptr, nullptr, nullptr,
     {"zone", "datum"}, {"図郭番号", "図郭名称", "タイトル名", "座標"}, true, false},
    {"10mv", "Cs10mvDlg", "数値地図10mメッシュ(火山標高)", "V10M", 1, "出力ファイル名", "", "出力ファイル名",
     "", {"output", "year"}, {"図　名", "座標系"}, true, false},
    {"sj", "CsjDlg", "国土数値情報", "SJ", 1, "シェープファイル名", "", "シェープファイル名", "", {""},
     {"ﾌｧｲﾙ名", "ﾃﾞｰﾀｺｰﾄﾞ", "種別"}, true, false},
};

TEST(Catalogue, EveryDialogRow) {
    // Equal sizes close the gap that the lookups leave: a catalogue entry without a row in this
    // table would otherwise go unnoticed.
    ASSERT_EQ(dialog_catalogue().size(), std::size(kTable));
    std::set<std::string> classes;
    for (const Expect& e : kTable) {
        SCOPED_TRACE(e.id);
        const DialogSpec* d = find_dialog_spec(e.id);
        // This has to stop the test, because everything after it reads through d.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->class_name, e.class_name);
        EXPECT_EQ(d->caption, e.caption);
        EXPECT_EQ(registry_path(*d), std::string("Software\\Halvorn\\Plotmere\\") + e.key + "\\Parameters");
        ASSERT_EQ(d->layers.size(), e.layers);
        // Calling front() or back() on an empty vector is undefined, so a dialog without layers
        // must not get here.
        if (e.layers > 0) {
            EXPECT_EQ(d->layers.front().caption, e.first_layer);
            EXPECT_EQ(d->layers.front().default_name, e.first_name);
            EXPECT_EQ(d->layers.back().caption, e.last_layer);
            EXPECT_EQ(d->layers.back().default_name, e.last_name);
        }
        // The sizes are asserted first so that the indexing in the next loop stays within both
        // vectors.
        ASSERT_EQ(d->options.size(), e.options.size());
        for (std::size_t i = 0; i < e.options.size(); ++i) EXPECT_EQ(d->options[i].cli_name, e.options[i]);
        std::vector<std::string> headings;
        // The hidden column is the last one, so the count stops one short of it: four columns with
        // a hidden one give three headings. The subtraction is unsigned and relies on a dialog
        // with a hidden column having at least that column.
        for (std::size_t c = 0; c < d->columns.size() - (d->hidden_column ? 1 : 0); ++c)
            headings.push_back(d->columns[c].heading);
        EXPECT_EQ(headings, std::vector<std::string>(e.headings.begin(), e.headings.end()));
        if (d->hidden_column) {
            EXPECT_EQ(d->columns.back().heading, "");
            EXPECT_EQ(d->columns.back().width, 0);
        }
        EXPECT_EQ(d->drop_edit, e.drop_edit);
        // The catalogue stores a column index, and a negative value means that the dialog has no
        // such rule.
        EXPECT_EQ(d->coordinate_column >= 0, e.coordinate_rule);
        classes.insert(d->class_name);

        // The model built for the id is of its class and starts from the defaults.
        RecordingHost host;
        // No data set is passed here, unlike in the fixture of the converter tests, and no folder
        // is scanned, so the values below are the starting ones.
        auto dlg = make_dialog(e.id, host);
        ASSERT_NE(dlg, nullptr);
        dlg->set_settings(std::nullopt);
        // Compares addresses, so the model must refer to the catalogue entry itself and not to a
        // copy.
        EXPECT_EQ(&dlg->def(), d);
        // Turning one side into a std::string makes this a comparison of text, where two char
        // pointers would be compared by address. "dm" starts with projection 1, the setting that
        // gives zone -1 in the converter tests.
        EXPECT_EQ(dlg->projection(), e.id == std::string("dm") ? 1 : 0);
        EXPECT_EQ(dlg->selection_count_text(), "0");
        EXPECT_EQ(dlg->output_folder, "");
        // Layer numbers count from 1 while the index counts from 0. Indexing the catalogue entry
        // with i relies on the model having no more layers than the entry.
        for (std::size_t i = 0; i < dlg->layers().size(); ++i) {
            EXPECT_TRUE(dlg->layers()[i].on);
            EXPECT_EQ(dlg->layers()[i].number, static_cast<int>(i) + 1);
            EXPECT_EQ(dlg->layers()[i].caption, J(d->layers[i].caption));
        }
        for (std::size_t g = 0; g < d->options.size(); ++g)
            EXPECT_EQ(dlg->option_values()[g], d->options[g].default_value);
    }
    // With as many distinct class names as rows, no two dialogs share a class.
    EXPECT_EQ(classes.size(), 21u);
}

// The two dialogs that differ from the generic lists come with their own models.
TEST(Catalogue, SpecialDialogsComeWithTheirModels) {
    RecordingHost host;
    auto dm = make_dialog("dm", host);
    // The cast gives null for any other model class, so this checks the dynamic type behind the
    // base pointer that make_dialog returns.
    EXPECT_NE(dynamic_cast<CdmDlgModel*>(dm.get()), nullptr);
    auto m50 = make_dialog("50m", host);
    EXPECT_NE(dynamic_cast<Cs50mTreeDlg*>(m50.get()), nullptr);
}

TEST(Catalogue, DbfMarksButtonsAndParticulars) {
    const DialogSpec* s2500 = find_dialog_spec("2500");
    ASSERT_NE(s2500, nullptr);
    int dbf = 0;
    // Adding the flag counts the layers that carry it, since true adds 1.
    for (const auto& l : s2500->layers) dbf += l.table_only;
    EXPECT_EQ(dbf, 2);
    EXPECT_TRUE(s2500->layers[2].table_only);  // 道路線（接続関係） [DBF]
    EXPECT_FALSE(s2500->layers.back().has_name);
    // Asserted so that the three indexed buttons below exist.
    ASSERT_EQ(s2500->buttons.size(), 3u);
    EXPECT_EQ(s2500->buttons[0].caption, "市区町村検索");
    EXPECT_TRUE(s2500->buttons[0].enabled);
    EXPECT_FALSE(s2500->buttons[1].enabled);  // 地図による指定
    EXPECT_FALSE(s2500->buttons[2].enabled);  // オプション

    EXPECT_TRUE(find_dialog_spec("25000tx")->buttons[0].enabled);
    EXPECT_EQ(find_dialog_spec("25000tx")->buttons[0].caption, "図名検索");
    EXPECT_TRUE(find_dialog_spec("10m")->buttons[0].enabled);
    EXPECT_EQ(find_dialog_spec("10m")->buttons[0].caption, "市区町村選択");
    EXPECT_FALSE(find_dialog_spec("10000")->buttons[0].enabled);
    EXPECT_TRUE(find_dialog_spec("10mv")->buttons.empty());
    // The model follows this flag too: add_all on a "10mv" dialog leaves the target list empty,
    // and the dialog takes one sheet at a time.
    EXPECT_FALSE(find_dialog_spec("10mv")->add_all);
    EXPECT_FALSE(find_dialog_spec("5000tx")->layers[0].has_check);
    // An entry with converts off still has lists to fill, but its convert() is refused and asks
    // for the dialog to be closed.
    EXPECT_FALSE(find_dialog_spec("sj")->converts);
    EXPECT_FALSE(find_dialog_spec("dm")->stores_names);

    // Option values of grivlet-cli, first value the default.
    const OptionSpec& sea = find_dialog_spec("50m")->options[0];
    ASSERT_EQ(sea.choices.size(), 3u);
    // The position of a choice is its option value. The converter tests set "zero" for such an
    // option and read back 1, the middle place between "skip" at 0 and "nodata" at 2.
    EXPECT_EQ(sea.choices[0].cli_value, "skip");
    EXPECT_EQ(sea.choices[1].caption, "０で出力");
    EXPECT_EQ(sea.choices[2].cli_value, "nodata");
    EXPECT_EQ(find_dialog_spec("25000")->options[0].choices[1].cli_value, "no");
    EXPECT_EQ(find_dialog_spec("1km")->options[1].choices[1].cli_value, "mean");
    EXPECT_EQ(find_dialog_spec("10mv")->options[1].choices[1].cli_value, "h18");
    EXPECT_EQ(find_dialog_spec("25000a")->options[0].choices[1].cli_value, "before");
    EXPECT_EQ(find_dialog_spec("dm")->options[0].choices.size(), 19u);
    EXPECT_EQ(find_dialog_spec("dm")->options[1].choices[1].cli_value, "jgd2000");
    // This is the index of a choice and not a flag: picking choice 1 switches the projection
    // choice off. The converter tests show the effect with "grid", which is value 1 of the same
    // option in "10m".
    EXPECT_EQ(find_dialog_spec("5m")->options[0].disables_projection, 1);
}

}  // namespace
}  // namespace grivlet
