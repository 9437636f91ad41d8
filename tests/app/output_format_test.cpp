// The 出力形式 combo of the converter dialogs: the formats a data set offers,
// the choice remembered per data set, and a run writing the chosen format.
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/converter_view.h"
#include "app/qt_host.h"
#include "app_test_support.h"
#include "dialogs/catalogue.h"
#include "dialogs/converter_dialog.h"
#include "platform/cp932.h"
#include "platform/settings_store.h"

namespace grivlet::app::test {
namespace {

// Checks the output format from the combo to the written files and the settings store. Each test
// makes a model with make_dialog and puts a ConverterView over it; the view's combo sets the
// model's format, and a run stores it under the data set's own key. A later model must be
// initialised before its view is built for the test to see the stored choice.
class OutputFormatTest : public AppTest {
protected:
    // runner belongs to the base class and is therefore constructed before host takes it.
    QtHost host{runner};
};

QStringList items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

TEST_F(OutputFormatTest, OffersGeoTiffOnlyWhereTheDataSetWritesGrids) {
    const QStringList features{QStringLiteral("シェープファイル"), QStringLiteral("GeoPackage")};
    // GeoTIFF comes last, so index 0 and index 1 mean the same formats in both lists.
    const QStringList grids{QStringLiteral("シェープファイル"), QStringLiteral("GeoPackage"), QStringLiteral("GeoTIFF")};
    for (const auto& [id, expected] : {std::pair{"10000", features}, std::pair{"dm", features},
                                       std::pair{"5m", grids}, std::pair{"10mv", grids}, std::pair{"10m", grids}}) {
        SCOPED_TRACE(id);
        auto model = make_dialog(id, host);
        ASSERT_NE(model, nullptr);
        ConverterView view(*model, runner, host);
        ASSERT_NE(view.format_combo(), nullptr);
        EXPECT_EQ(items(view.format_combo()), expected);
        EXPECT_EQ(view.format_combo()->currentIndex(), 0);  // シェープファイル until chosen
    }
}

TEST_F(OutputFormatTest, TheChosenFormatIsWrittenAndRemembered) {
    const auto input = sample_folder("10000");
    const auto out = work() / "out";
    {
        // The inner block destroys the first view and model, so the reopened dialog below can know
        // the choice only from the store.
        auto model = make_dialog("10000", host);
        ASSERT_TRUE(model->scan_folder(input));
        model->input_folder = input.string();
        model->initialise();
        ConverterView view(*model, runner, host);
        view.show();
        view.data_list()->selectAll();
        click(view, "button1053");
        view.output_edit()->setText(qpath(out));
        view.format_combo()->setCurrentIndex(1);  // GeoPackage
        // The model follows the combo at once, before any conversion starts.
        EXPECT_EQ(model->output_format(), OutputFormat::gpkg);
        // Must be queued before the click, because the completion notice opens while the click on
        // button1 is still being handled.
        runner.expect("COkDlg", [](QDialog& ok) { click(ok, "button1"); });
        click(view, "button1");
    }
    // One GeoPackage named after the data set, no shapefile set.
    EXPECT_TRUE(std::filesystem::exists(out / "10000.gpkg"));
    EXPECT_FALSE(std::filesystem::exists(out / "all.shp"));
    // "all" names the layer inside the GeoPackage; as shapefiles the same layer would be a file
    // set of its own.
    const auto r = grivlet::test::run_command({"ogrinfo", "-ro", "-so", (out / "10000.gpkg").string(), "all"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Geometry: Line String"), std::string::npos) << r.out;

    const std::string key = J(registry_path(*find_dialog_spec("10000")));
    EXPECT_EQ(SettingsStore::user().read(key, "OutputFormat"), "gpkg");

    // Reopened, the dialog starts on the stored choice; another data set
    // keeps its own.
    auto again = make_dialog("10000", host);
    again->initialise();
    ConverterView view(*again, runner, host);
    EXPECT_EQ(view.format_combo()->currentIndex(), 1);
    // Data set 25000 has nothing stored by this test, so it stays at index 0 although 10000 now
    // starts at 1.
    auto other = make_dialog("25000", host);
    other->initialise();
    ConverterView other_view(*other, runner, host);
    EXPECT_EQ(other_view.format_combo()->currentIndex(), 0);
}

}  // namespace
}  // namespace grivlet::app::test
