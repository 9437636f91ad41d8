// The 25000b DataSet as the dialog and grivlet-cli drive it: the notice of an
// empty folder, the list rows and the zone.
#include <gtest/gtest.h>

#include <string>

#include "convert/xml/sdf25k_dataset.h"
#include "platform/cp932.h"
#include "support/test_support.h"

namespace grivlet::xml {
namespace {

using test::TempDir;

TEST(Sdf25kDataSet, FolderWithoutSheetsShowsTheNoticeAndFails) {
    TempDir dir;
    test::write_file(dir / "other.xml", "<?xml version=\"1.0\"?>\n<lc:GI/>\n");
    auto ds = make_sdf25k_dataset();
    RecordingHost host;
    EXPECT_FALSE(ds->scan_folder(dir.path(), host));
    ASSERT_EQ(host.message_boxes.size(), 1u);
    EXPECT_EQ(host.message_boxes[0],
              J("数値地図が見つかりません。正しいフォルダーを選択してください。\n\n"
                "数値地図CD内のZIPファイルを解凍したフォルダーを指定してください。"));
}

TEST(Sdf25kDataSet, RowsShowNameTitleEmptyZoneAndPosition) {
    auto ds = make_sdf25k_dataset();
    RecordingHost host;
    ASSERT_TRUE(ds->scan_folder(test::source_dir() / "samples" / "25000b", host));
    const auto rows = ds->sheet_rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"533946.xml", J("東京"), "", "000000"}));
    EXPECT_EQ(ds->zone_code(ConvertRequest{}), 2000);
    EXPECT_TRUE(host.message_boxes.empty());
}

}  // namespace
}  // namespace grivlet::xml
