// The whole road of a 1:10,000 conversion from the chooser: folder, dialog,
// sheets, 変換, the files, the completion notice, the stored settings shown
// again when the dialog reopens.
#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/converter_view.h"
#include "app/grivlet_dlg.h"
#include "app/work_job_view.h"
#include "app_test_support.h"
#include "dialogs/catalogue.h"
#include "dialogs/folder_history.h"
#include "platform/cp932.h"
#include "platform/settings_store.h"

namespace grivlet::app::test {
namespace {

using FullRunTest = AppTest;

TEST_F(FullRunTest, TenThousandFromTheChooserToTheFilesAndBack) {
    const auto input = sample_folder("10000");
    const auto out = work() / "out";
    bool progress_shot = false;
    QStringList progress_texts;
    runner.on_progress = [&](QWidget& w) {
        auto& window = static_cast<CWorkJobView&>(w);
        progress_texts << window.percent_text();
        if (!progress_shot && window.bar_value() > 0) {
            progress_shot = true;
            screenshot(window, "progress_run");
        }
    };

    runner.expect("CGrivletDlg", [&](QDialog& chooser) {
        runner.expect("CSelMapRoot", [&](QDialog& d) {
            child<QComboBox>(d, "combo1064")->setEditText(qpath(input));
            click(d, "button1");
        });
        runner.expect("Cs10000Dlg", [&](QDialog& d) {
            auto& view = static_cast<ConverterView&>(d);
            ASSERT_EQ(view.data_list()->topLevelItemCount(), 3);
            view.data_list()->topLevelItem(0)->setSelected(true);
            view.data_list()->topLevelItem(1)->setSelected(true);
            click(d, "button1053");
            ASSERT_EQ(view.target_list()->topLevelItemCount(), 2);
            // Layer 03 "道路（ライン）" gets another name; the others keep theirs.
            QLineEdit* road = view.layer_edit(2);
            ASSERT_NE(road, nullptr);
            EXPECT_EQ(road->text(), QStringLiteral("road"));
            road->setText(QStringLiteral("douro"));
            emit road->textEdited(road->text());
            view.output_edit()->setText(qpath(out));
            screenshot(view, "dialog_10000");

            runner.expect("COkDlg", [](QDialog& ok) {
                EXPECT_EQ(label_text(ok, "text1101"),
                          QStringLiteral("シェープファイルへの変換が正常に終了しました"));
                click(ok, "button1");
            });
            click(d, "button1");
            click(d, "button1084");
        });
        click(chooser, "button1000");
        click(chooser, "button2");
    });
    CGrivletApp app(runner);
    EXPECT_EQ(app.run({"grivlet"}), 0);
    EXPECT_EQ(runner.seen, (QStringList{"CGrivletDlg", "CSelMapRoot", "Cs10000Dlg", "COkDlg"}));
    EXPECT_TRUE(progress_shot);
    ASSERT_FALSE(progress_texts.isEmpty());

    // The output sets: the all-lines layer and the renamed road layer.
    for (const char* f : {"all.shp", "all.shx", "all.dbf", "douro.shp", "douro.dbf"})
        EXPECT_TRUE(std::filesystem::exists(out / f)) << f;
    EXPECT_FALSE(std::filesystem::exists(out / "road.shp"));
    EXPECT_FALSE(std::filesystem::exists(out / "errorlog.txt"));
    // Read back by GDAL (a missing ogrinfo fails here: it cannot start).
    const auto r = grivlet::test::run_command({"ogrinfo", "-ro", "-al", "-so", (out / "douro.shp").string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Geometry: Line String"), std::string::npos) << r.out;

    // Stored: the output folder, the names, the input folder.
    SettingsStore store = SettingsStore::user();
    const std::string key = J(registry_path(*find_dialog_spec("10000")));
    EXPECT_EQ(store.read(key, "OutputPath"), utf8_to_cp932(out.string()));
    EXPECT_EQ(store.read(key, "ShapeName03"), "douro");
    EXPECT_EQ(store.read(key, "ShapeName01"), "all");
    EXPECT_EQ(FolderHistory::load(store)[0], utf8_to_cp932(input.string()));

    // Reopened: the field starts on the folder, the dialog shows what was stored.
    runner.seen.clear();
    runner.expect("CSelMapRoot", [&](QDialog& d) {
        EXPECT_EQ(child<QComboBox>(d, "combo1064")->currentText(), qpath(input));
        click(d, "button1");
    });
    runner.expect("Cs10000Dlg", [&](QDialog& d) {
        auto& view = static_cast<ConverterView&>(d);
        EXPECT_EQ(view.output_edit()->text(), qpath(out));
        EXPECT_EQ(view.layer_edit(2)->text(), QStringLiteral("douro"));
        EXPECT_EQ(view.layer_edit(0)->text(), QStringLiteral("all"));
        EXPECT_EQ(view.target_list()->topLevelItemCount(), 0);
        click(d, "button1084");
    });
    CGrivletApp again(runner);
    EXPECT_EQ(again.run({"grivlet", "10000"}), 0);
}

}  // namespace
}  // namespace grivlet::app::test
