// The 25000b DataSet as the dialog and grivlet-cli drive it: the notice of an
// empty folder, the list rows, the zone, and the table of its layers against
// the catalogue's rows.
#include <gtest/gtest.h>

#include <string>

#include "convert/xml/sdf25k_layers.h"
#include "dialogs/catalogue.h"
#include "dialogs/dataset_registry.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet {
namespace {

using test::TempDir;

TEST(Sdf25kDataSet, FolderWithoutSheetsShowsTheNoticeAndFails) {
    TempDir dir;
    test::write_file(dir / "other.xml", "<?xml version=\"1.0\"?>\n<lc:GI/>\n");
    auto ds = make_dataset("25000b");
    ASSERT_TRUE(ds);
    RecordingHost host;
    EXPECT_FALSE(ds->scan_folder(dir.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0],
              J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                "数値地図CD内のZIPファイルを解凍したフォルダーを指定してください。"));
}

TEST(Sdf25kDataSet, RowsShowNameTitleEmptyZoneAndPosition) {
    auto ds = make_dataset("25000b");
    RecordingHost host;
    ASSERT_TRUE(ds->scan_folder(test::source_dir() / "samples" / "25000b", host));
    const auto rows = ds->sheet_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"533946.xml", J("東京"), "", "000000"}));
    EXPECT_EQ(ds->zone_code(ConvertRequest{}), 2000);
    EXPECT_TRUE(host.message_boxes.empty());
}

// The table's rows are the dialog's layers: same count, and every output
// name, kind and field stays within what the writers accept.
TEST(Sdf25kLayers, NineteenRowsWithFieldsTheWriterAccepts) {
    const auto& layers = xml::sdf25k_layers();
    const DialogSpec* spec = find_dialog_spec("25000b");
    ASSERT_TRUE(spec);
    ASSERT_EQ(layers.size(), spec->layers.size());
    for (const auto& l : layers) {
        ASSERT_FALSE(l.fields.empty());
        EXPECT_LE(l.fields.size(), 16u);
        EXPECT_EQ(l.fields[0].dbf_name, "ID");
        EXPECT_EQ(l.fields[0].width, 16);
        EXPECT_EQ(l.geometry_label.empty(), l.kind == xml::kTableOnly) << l.output_name;
        for (const auto& f : l.fields) EXPECT_LE(f.dbf_name.size(), 10u);
    }
}

}  // namespace
}  // namespace grivlet
