// The 50 m dialog with its trees: sheets moved by tree node reach the driver
// in tree order, and the conversion is read back with GDAL.
#include <gtest/gtest.h>

#include "convert/mesh/mesh_datasets.h"
#include "dialogs/cs50m_trees.h"
#include "mesh/mesh_fixtures.h"
#include "mesh_gdal/gdal_read.h"

namespace grivlet {
namespace {

namespace fx = test::meshfx;
namespace gd = test::gdal;

std::vector<std::string> first_cells(const std::vector<SheetRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(cp932_to_utf8(r.cells.at(0)) + " " + cp932_to_utf8(r.cells.at(1)));
    return out;
}

TEST(Cs50mTrees, NodesMoveAndConvertInTreeOrder) {
    GRIVLET_REQUIRE_GDAL();
    test::TempDir dir;
    const auto in = dir / "in";
    fx::put(in / "zumei.csv", utf8_to_cp932("533946,東京東\r\n533945,東京西\r\n523977,横須賀\r\n"));
    for (const char* code : {"533946", "523977", "533945"}) {
        const std::string c = code;
        fx::put(in / "DATA" / c.substr(0, 4) / (c + ".MEM"),
                fx::elev_file(c, "", 200, std::string(200, '0').replace(0, 1, "1"),
                              [](int, int col) { return col; }));
    }
    RecordingHost host;
    Cs50mTreeDlg dlg(host, make_mesh50m_dataset());
    dlg.set_settings(std::nullopt);
    ASSERT_TRUE(dlg.scan_folder(in));
    dlg.input_folder = in;
    dlg.initialise();
    ASSERT_EQ(dlg.trees().left().size(), 2u);
    EXPECT_EQ(cp932_to_utf8(dlg.trees().left()[1].label), "5339 東京");
    EXPECT_EQ(first_cells(dlg.data_rows()),
              (std::vector<std::string>{"523977 横須賀", "533945 東京西", "533946 東京東"}));

    dlg.add_node({1, -1});  // first-order node 5339: both of its sheets
    EXPECT_EQ(dlg.selection_count(), 2);
    EXPECT_EQ(first_cells(dlg.selected_sheets()),
              (std::vector<std::string>{"533945 東京西", "533946 東京東"}));
    dlg.add({0});  // the flat form: 523977 joins under a node of its own, sorted first
    EXPECT_EQ(first_cells(dlg.selected_sheets()),
              (std::vector<std::string>{"523977 横須賀", "533945 東京西", "533946 東京東"}));
    EXPECT_TRUE(dlg.data_rows().empty());
    dlg.remove_node({1, 1});  // 533946 back to the left
    EXPECT_EQ(dlg.selection_count(), 2);
    EXPECT_EQ(first_cells(dlg.data_rows()), (std::vector<std::string>{"533946 東京東"}));

    const auto out = dir / "Out50";
    dlg.output_folder = path_to_text(out);
    ASSERT_EQ(dlg.convert(), ConvertOutcome::kConverted);
    EXPECT_TRUE(host.opened_logs.empty());
    const auto shp = out / "mesh50.shp";
    // One flagged row of 200 cells per sheet; 523977 first, as the tree shows it.
    ASSERT_EQ(gd::ogr_count(shp), 400);
    const auto first = gd::ogr_feature(shp, 0);
    EXPECT_NEAR(first.x, 139 + 7 * 0.125 + 0.5 * 0.000625, 1e-9);
    EXPECT_NEAR(first.y, 52 / 1.5 + 7 * 0.08333333333333333 + 199.5 * 0.0004166666666666667, 1e-9);
    const auto second_sheet = gd::ogr_feature(shp, 200);
    EXPECT_NEAR(second_sheet.x, 139 + 5 * 0.125 + 0.5 * 0.000625, 1e-9);
    EXPECT_EQ(second_sheet.fields.at("ELEV"), "0.0");
}

}  // namespace
}  // namespace grivlet
