// Toolkit-free models of the converter dialogs. A model holds every member a
// converter dialog exchanges with its controls and all of its behaviour; the Qt
// views bind widgets to it, grivlet-cli drives it without a view, tests drive
// it directly.
//
// Life of a model (as the format chooser runs a dialog):
//   auto dlg = make_dialog("10000", host);      // defaults of the catalogue
//   dlg->scan_folder(folder);                    // false: notice shown, ask again
//   dlg->input_folder = folder;
//   dlg->initialise();                           // reads the stored settings
//   ... add(), set_layer_on(), output_folder = ..., convert() ...
//
// Texts handed in and out are program text (CP932) unless said otherwise; the
// output folder and the layer (output) names are path text: the file system's
// own bytes (UTF-8 on Linux), kept as typed so that any name the file system
// takes is written where it was asked to be.
// Row indices are positions in data_rows() / target_rows() as they stand
// (both lists are kept sorted by their first column, as the list views sort).
// Every change made through the model calls the change listener, so a view
// can re-read what it shows.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/common/dataset.h"
#include "dialogs/catalogue.h"
#include "platform/host.h"
#include "platform/settings_store.h"
#include "writers/output_options.h"

namespace grivlet {

// One layer as the dialog shows it now (program text).
struct LayerState {
    int number = 0;        // --layer number: 1-based dialog order (dm: the item code, e.g. 3001)
    std::string caption;   // check-box caption
    std::string name;      // output base name (the edit's text; path text, not CP932)
    bool on = true;        // ticked
    bool table_only = false;
    bool has_check = true;
    bool has_name = true;
    int settings_slot = 0;  // NN of "ShapeNameNN" (1-based), 0: not stored
};

// What 変換 did.
enum class ConvertOutcome {
    kRefused,    // a check failed; its message went to Host::message_box (or nothing converts: CsjDlg)
    kConverted,  // the driver ran (problems, if any, are in the error log)
    kNotRun,     // the driver could not start (the error log could not be created)
};

class ConverterDialog {
public:
    ConverterDialog(const DialogSpec& def, Host& host, std::unique_ptr<DataSet> data_set);
    virtual ~ConverterDialog();
    ConverterDialog(const ConverterDialog&) = delete;
    ConverterDialog& operator=(const ConverterDialog&) = delete;

    const DialogSpec& def() const { return spec_; }
    Host& host() { return host_; }
    DataSet& data_set() { return *data_set_; }
    const DataSet& data_set() const { return *data_set_; }

    // ---- settings ------------------------------------------------------------
    // The store read by initialise() and written after a started conversion.
    // SettingsStore::user() by default; nullopt: nothing is read or written
    // (grivlet-cli).
    void set_settings(std::optional<SettingsStore> store);
    const std::optional<SettingsStore>& settings() const { return settings_; }

    // ---- the chooser's steps ---------------------------------------------------
    // Scans folder through the data set and fills the data list (target list
    // emptied). False when no sheet was found (the data set showed its notice).
    virtual bool scan_folder(const std::filesystem::path& folder);
    std::filesystem::path input_folder;
    // Dialog initialisation: reads "OutputPath" and the "ShapeNameNN" values.
    virtual void initialise();

    // ---- sheet lists -----------------------------------------------------------
    // A subclass with other views (the 50 m trees) keeps these as the flat
    // sheet lists and overrides the moves; add()/remove() take flat indices.
    const std::vector<SheetRow>& data_rows() const { return data_rows_; }
    const std::vector<SheetRow>& target_rows() const { return target_rows_; }
    // 追加 with the selected rows of the data list (indices in any order; the
    // rows move in list order). 削除 alike from the target list.
    virtual void add(const std::vector<int>& data_selection);
    virtual void remove(const std::vector<int>& target_selection);
    virtual void add_all();     // 全て追加 (does nothing where the dialog has no such button)
    virtual void remove_all();  // 全て削除
    virtual void double_click_data(int row);    // as 追加 of that row, where the dialog does so
    virtual void double_click_target(int row);  // as 削除 of that row
    // The sheets handed to the driver: the target list in display order.
    virtual std::vector<SheetRow> selected_sheets() const;
    // "選択数": number of sheets in the target list, and its text.
    virtual int selection_count() const;
    std::string selection_count_text() const;

    // ---- layers ----------------------------------------------------------------
    const std::vector<LayerState>& layers() const { return layers_; }
    void set_layer_on(int index, bool on);
    void set_layer_name(int index, const std::string& name);
    void select_all_layers();  // 全選択
    void clear_all_layers();   // 全解除
    // Index of the layer with that --layer number, or -1.
    int layer_index(int number) const;

    // ---- options, projection, output folder --------------------------------------
    // Chosen index (radio, combo) or bit mask (checks) per option group of def().options.
    const std::vector<int>& option_values() const { return options_; }
    void set_option(int group, int value);
    // By grivlet-cli name and value ("sea", "zero"); false when either is
    // unknown or the group is unavailable.
    bool set_option_by_cli(std::string_view name, std::string_view value);
    // The option group of a grivlet-cli name, or -1.
    int option_group_by_cli(std::string_view name) const;
    // Whether a group's choices can be made after the last scan (1 km:
    // 標高／平均標高 only with the list file). An unavailable group's value is
    // -1 (no choice) and set_option leaves it so.
    bool option_available(int group) const;
    int projection() const { return projection_; }  // 0 出力する, 1 出力しない
    void set_projection(int choice);
    // False while an option's disables_projection choice is chosen.
    bool projection_enabled() const;
    std::string output_folder;  // the output-folder edit, as typed (path text, not CP932)
    // 出力形式 beside the output folder: the formats the data set offers
    // (シェープファイル and GeoPackage; GeoTIFF too where it writes grids), in
    // combo order, and the chosen one, remembered per data set as the value
    // "OutputFormat" ("shape", "gpkg", "gtiff") beside "OutputPath". The front
    // end runs 変換 with the chosen format in its ScopedOutputOptions.
    std::vector<OutputFormat> output_formats() const;
    OutputFormat output_format() const { return output_format_; }
    void set_output_format(OutputFormat format);  // one not offered is ignored

    // ---- run ---------------------------------------------------------------------
    // 変換: the checks in order (messages through Host::message_box), the output
    // folder and its lock (a folder another run holds is refused), the driver
    // run, the settings written. The lists stay as they were.
    virtual ConvertOutcome convert();
    bool running() const { return running_; }  // 変換 and 閉じる disabled
    // 閉じる (and CsjDlg's 変換): the view closes the dialog when this is set.
    void close();
    bool close_requested() const { return close_requested_; }
    // The request convert() would hand the driver now (no checks; zone included).
    ConvertRequest build_request() const;

    // Called after every change made through the model.
    void set_change_listener(std::function<void()> listener) { listener_ = std::move(listener); }

protected:
    // ---- hooks for the dialogs that differ -----------------------------------------
    // After a successful scan: fill the lists (and, for dm, the layers).
    virtual void after_scan();
    // After rows moved into the target list (dm: datum and zone check).
    virtual void after_add() {}
    // Checks of a particular dialog, run after the shared empty-list and layer
    // checks and before the output folder is touched. False: refused (the
    // dialog showed its message).
    virtual bool extra_checks() { return true; }
    // The zone code when projection files are wanted (catalogue rule).
    virtual int zone_for(const ConvertRequest& request) const;
    // True when the coordinate-system rule lets row join the target list.
    bool coordinate_ok(const SheetRow& row) const;

    void set_layers(std::vector<LayerState> layers);
    std::vector<LayerState>& mutable_layers() { return layers_; }
    void set_data_rows(std::vector<SheetRow> rows);  // sorted on insertion
    void notify();

    // Inserts row into list at its sorted place (by the first column; after equal rows).
    static void insert_sorted(std::vector<SheetRow>& list, SheetRow row);
    // Moves the given rows of from (list order) into to; stops before a row the
    // coordinate-system rule refuses (notice shown). Returns rows moved.
    int move_rows(std::vector<SheetRow>& from, std::vector<SheetRow>& to,
                  std::vector<int> selection, bool check_coordinates);

    std::vector<SheetRow> data_rows_;
    std::vector<SheetRow> target_rows_;

private:
    const DialogSpec& spec_;
    Host& host_;
    std::unique_ptr<DataSet> data_set_;
    std::optional<SettingsStore> settings_;
    std::vector<LayerState> layers_;
    std::vector<int> options_;
    int projection_ = 0;
    OutputFormat output_format_ = OutputFormat::shape;
    bool running_ = false;
    bool close_requested_ = false;
    std::function<void()> listener_;
};

// ---- the twenty-one dialogs -------------------------------------------------------
// Each takes the host and its data set (nullptr: the registry's data set for
// its id, or a stand-in whose scan says the format is not implemented yet).
#define GRIVLET_DIALOG_CLASS(Name)                                                  \
    class Name : public ConverterDialog {                                           \
    public:                                                                         \
        explicit Name(Host& host, std::unique_ptr<DataSet> data_set = nullptr);     \
    };

GRIVLET_DIALOG_CLASS(Cs2500Dlg)
GRIVLET_DIALOG_CLASS(Cs2500aDlg)
GRIVLET_DIALOG_CLASS(Cs25000aDlg)
GRIVLET_DIALOG_CLASS(Cs25000bDlg)
GRIVLET_DIALOG_CLASS(Cs25000xDlg)
GRIVLET_DIALOG_CLASS(Cs25000t2Dlg)
GRIVLET_DIALOG_CLASS(Cs25000t1Dlg)
GRIVLET_DIALOG_CLASS(Cs500Dlg)
GRIVLET_DIALOG_CLASS(Cs25000Dlg)
GRIVLET_DIALOG_CLASS(Cs200000Dlg)
GRIVLET_DIALOG_CLASS(Cs10000Dlg)
GRIVLET_DIALOG_CLASS(CfdmapDlg)
GRIVLET_DIALOG_CLASS(Cs250mDlg)
GRIVLET_DIALOG_CLASS(Cs1kmDlg)
GRIVLET_DIALOG_CLASS(Cs10mTDlg)
GRIVLET_DIALOG_CLASS(Cs110Dlg)
#undef GRIVLET_DIALOG_CLASS

// Refuses an output folder with ".gdb" after its first character
// (case-insensitive); the folder is used and stored as typed. A double click
// does nothing. The two tree views may be added by a subclass.
class Cs50mDlg : public ConverterDialog {
public:
    explicit Cs50mDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);
    void double_click_data(int) override {}
    void double_click_target(int) override {}

protected:
    bool extra_checks() override;
};

// Refuses more target sheets than the limit its scan sets.
class Cs5mDlg : public ConverterDialog {
public:
    explicit Cs5mDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);
    // The selection limit (taken from the data set after its scan; 0: none).
    int selection_limit = 0;

protected:
    void after_scan() override;
    bool extra_checks() override;
};

// One sheet at most in the target list; no 全て追加 / 全て削除.
class Cs10mvDlg : public ConverterDialog {
public:
    explicit Cs10mvDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);
    void add(const std::vector<int>& data_selection) override;
};

// Layers are the conversion items of the scan (item codes as numbers); the
// projection choice starts on 出力しない; options: zone combo and datum combo.
// Item list 1088 and the item dialog build on this class.
class CdmDlg : public ConverterDialog {
public:
    explicit CdmDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);
};

// Lists files; 変換 converts nothing.
class CsjDlg : public ConverterDialog {
public:
    explicit CsjDlg(Host& host, std::unique_ptr<DataSet> data_set = nullptr);
    ConvertOutcome convert() override;
};

// A new model for a grivlet-cli id ("10000", "50m", ... and "sj"); nullptr for
// an unknown id. data_set nullptr: the registry's data set for the id.
std::unique_ptr<ConverterDialog> make_dialog(std::string_view id, Host& host,
                                             std::unique_ptr<DataSet> data_set = nullptr);

// The formats a data set offers (see ConverterDialog::output_formats).
std::vector<OutputFormat> output_formats_of(const DialogSpec& dialog);

// The caption of a format in the 出力形式 combo (program text):
// "シェープファイル", "GeoPackage", "GeoTIFF".
std::string output_format_caption(OutputFormat format);

// The notice of a data set whose converter is not built yet.
std::string not_implemented_text();  // "この形式の変換はまだ実装されていません。"
// The refusal of an output folder that exists but takes no files.
std::string unwritable_folder_text(const std::filesystem::path& folder);
// The refusal of an output folder that another run is writing into.
std::string folder_in_use_text();
// The refusal of a GeoPackage or GeoTIFF run where GDAL cannot be loaded
// (with the loader's reason, as program text).
std::string gdal_missing_text();

}  // namespace grivlet
