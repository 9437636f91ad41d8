/*
 * Keeps the state behind the converter dialogs and carries a conversion from folder scan to
 * finished run. A scan fills the data list, add and remove move rows between it and the target
 * list, and convert checks the choices, packs them into a ConvertRequest and hands that to the
 * data set. Names, output folder and format are read from the settings by initialise and written
 * back after a run. Changes of state end in notify, which calls the listener so a front end can
 * redraw. The derived dialogs add their own checks, and make_dialog picks the class for an id.
 */
#include "dialogs/converter_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>

#include <unistd.h>

#include "dialogs/cdm_dlg.h"
#include "dialogs/cs50m_trees.h"
#include "convert/mesh/mesh_datasets.h"
#include "dialogs/dataset_registry.h"
#include "platform/cp932.h"
#include "writers/gdal_module.h"
#include "writers/output_file.h"

namespace grivlet {
namespace {

// Stand-in for a data set whose converter is not built yet: its scan says so.
class PendingDataSet : public DataSet {
public:
    // Returning false leaves both sheet lists empty, so a later convert is refused for want of a
    // selection and does not reach run.
    bool scan_folder(const std::filesystem::path&, Host& host) override {
        host.notice(not_implemented_text());
        return false;
    }
    std::vector<SheetRow> sheet_rows() const override { return {}; }
    int zone_code(const ConvertRequest&) const override { return -1; }
    bool run(const ConvertRequest&, Host&) override { return false; }
};

// A column outside the row, -1 included, gives a static empty string. The result can thus be
// returned by reference, but otherwise lives no longer than the row.
const std::string& cell(const SheetRow& row, int column) {
    static const std::string empty;
    if (column < 0 || static_cast<std::size_t>(column) >= row.cells.size()) return empty;
    return row.cells[static_cast<std::size_t>(column)];
}

// The decimal number at the start of text (leading blanks allowed); 0 when none.
int leading_number(std::string_view text) {
    std::string s(text);
    // strtol needs a terminated string, which a string_view does not promise, hence the copy.
    // "9abc" gives 9 and "abc" gives 0.
    return static_cast<int>(std::strtol(s.c_str(), nullptr, 10));
}

// Path text with its ASCII letters lower-cased (the bytes of a UTF-8
// multibyte character are never ASCII and stay as they are).
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Stored settings are program text; the model holds path text.
std::string stored_to_path_text(const std::string& stored) { return cp932_to_utf8(stored); }
std::string path_text_to_stored(const std::string& path_text) { return utf8_to_cp932(path_text); }

std::unique_ptr<DataSet> data_set_for(const DialogSpec& def, std::unique_ptr<DataSet> given) {
    if (given) return given;
    if (auto made = make_dataset(def.id)) return made;
    return std::make_unique<PendingDataSet>();
}

const DialogSpec& spec_of(std::string_view class_name) {
    const DialogSpec* s = find_dialog_spec_by_class(class_name);
    // The class names are those of the catalogue; a missing row is a build fault.
    if (!s) std::abort();
    return *s;
}

}  // namespace

std::string not_implemented_text() { return J("この形式の変換はまだ実装されていません。"); }
std::string unwritable_folder_text(const std::filesystem::path& folder) {
    return J("出力フォルダー ") + path_to_text(folder) + J(" に書き込めません。\n別なフォルダーを選択して下さい。");
}
std::string folder_in_use_text() {
    return J("出力フォルダーは他の変換が使用中です。\n別なフォルダーを選択して下さい。");
}
std::string gdal_missing_text() {
    return J("GeoPackage・GeoTIFFの出力に必要なGDALを読み込めません。\nシェープファイルを選択して下さい。\n") +
           path_to_text(gdal_load_error());
}

ConverterDialog::ConverterDialog(const DialogSpec& def, Host& host,
                                 std::unique_ptr<DataSet> data_set)
    : spec_(def), host_(host), data_set_(data_set_for(def, std::move(data_set))),
      settings_(SettingsStore::user()) {
    int slot = 0;
    std::vector<LayerState> layers;
    for (std::size_t i = 0; i < def.layers.size(); ++i) {
        const LayerSpec& l = def.layers[i];
        LayerState s;
        // Layer numbers start at 1 here, unlike the indexes taken by set_layer_on and
        // set_layer_name.
        s.number = static_cast<int>(i) + 1;
        s.caption = J(l.caption);
        s.name = l.default_name;
        s.on = true;
        s.table_only = l.table_only;
        s.has_check = l.has_check;
        s.has_name = l.has_name;
        // Slots count only the layers whose name is stored. Of three layers with no name field on
        // the second, the slots are 1, 0 and 2, so the third is kept as "ShapeName02". Changing
        // which layers have names therefore moves the stored names of those that follow.
        s.settings_slot = (def.stores_names && l.has_name) ? ++slot : 0;
        layers.push_back(std::move(s));
    }
    layers_ = std::move(layers);
    for (const auto& o : def.options) options_.push_back(o.default_value);
    projection_ = def.default_projection;
}

ConverterDialog::~ConverterDialog() = default;

// An empty store turns settings off: initialise then reads nothing and convert writes nothing.
void ConverterDialog::set_settings(std::optional<SettingsStore> store) { settings_ = std::move(store); }

void ConverterDialog::notify() {
    if (listener_) listener_();
}

// ---- scan and initialisation --------------------------------------------------

bool ConverterDialog::scan_folder(const std::filesystem::path& folder) {
    // Both lists are emptied before the scan, since their rows point into the data set's former
    // sheet table. A failed scan leaves them empty.
    data_rows_.clear();
    target_rows_.clear();
    bool found = data_set_->scan_folder(folder, host_);
    if (found) after_scan();
    notify();
    return found;
}

void ConverterDialog::after_scan() {
    set_data_rows(data_set_->sheet_rows());
    // A group the scan made unavailable has no choice; one available again
    // starts from its default.
    for (std::size_t g = 0; g < spec_.options.size(); ++g) {
        // A choice other than -1 in an available group survives a new scan.
        if (!option_available(static_cast<int>(g)))
            options_[g] = -1;
        else if (options_[g] == -1)
            options_[g] = spec_.options[g].default_value;
    }
}

void ConverterDialog::set_data_rows(std::vector<SheetRow> rows) {
    data_rows_.clear();
    for (auto& r : rows) insert_sorted(data_rows_, std::move(r));
}

void ConverterDialog::initialise() {
    if (settings_) {
        const std::string key = J(registry_path(spec_));
        // Without the key, the defaults set by the constructor stay. Each value is also optional
        // by itself, so a missing one leaves its own default alone.
        if (settings_->key_exists(key)) {
            if (auto v = settings_->read(key, "OutputPath")) output_folder = stored_to_path_text(*v);
            // Stored text that does not parse is ignored, and set_output_format drops a format
            // this dialog does not offer.
            OutputFormat format;
            if (auto v = settings_->read(key, "OutputFormat"); v && parse_output_format(*v, format))
                set_output_format(format);
            for (auto& l : layers_) {
                if (l.settings_slot <= 0) continue;
                char name[32];
                std::snprintf(name, sizeof name, "ShapeName%02d", l.settings_slot);
                if (auto v = settings_->read(key, name)) l.name = stored_to_path_text(*v);
            }
        }
    }
    notify();
}

// ---- sheet lists ----------------------------------------------------------------

void ConverterDialog::insert_sorted(std::vector<SheetRow>& list, SheetRow row) {
    // key refers into row, so the place must be found before row is moved into the list.
    const std::string& key = cell(row, 0);
    // Rows are ordered by the bytes of their first cell. upper_bound puts a row after those with
    // an equal cell, so equal rows keep the order in which they came.
    auto at = std::upper_bound(list.begin(), list.end(), key,
                               [](const std::string& k, const SheetRow& r) { return k < cell(r, 0); });
    list.insert(at, std::move(row));
}

bool ConverterDialog::coordinate_ok(const SheetRow& row) const {
    // An empty target list takes any row; the first one added then sets the coordinate system that
    // the following ones must match.
    if (spec_.coordinate_column < 0 || target_rows_.empty()) return true;
    return cell(row, spec_.coordinate_column) == cell(target_rows_.front(), spec_.coordinate_column);
}

int ConverterDialog::move_rows(std::vector<SheetRow>& from, std::vector<SheetRow>& to,
                               std::vector<int> selection, bool check_coordinates) {
    // Sorted and without duplicates, the selection is handled in list order and a row named twice
    // is not inserted twice.
    std::sort(selection.begin(), selection.end());
    selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
    std::vector<bool> moved(from.size(), false);
    int count = 0;
    for (int index : selection) {
        if (index < 0 || static_cast<std::size_t>(index) >= from.size()) continue;
        const SheetRow& row = from[static_cast<std::size_t>(index)];
        if (check_coordinates && !coordinate_ok(row)) {
            host_.notice(J("座標系の違うデータを同時に変換できません。"));
            // Rows already handled stay moved and the rest are not tried. With rows 0, 1 and 2
            // selected and row 1 of another system, only row 0 moves and the count is 1.
            break;
        }
        // A copy goes into the other list. from keeps its size until the loop is over, so the
        // remaining indexes still name the right rows.
        insert_sorted(to, row);
        moved[static_cast<std::size_t>(index)] = true;
        ++count;
    }
    // The rows that were not moved are gathered in their old order, which keeps from sorted.
    std::vector<SheetRow> kept;
    kept.reserve(from.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        if (!moved[i]) kept.push_back(std::move(from[i]));
    from = std::move(kept);
    return count;
}

void ConverterDialog::add(const std::vector<int>& data_selection) {
    move_rows(data_rows_, target_rows_, data_selection, spec_.coordinate_column >= 0);
    // Runs even when no row was moved, so an override must cope with an unchanged or empty target
    // list.
    after_add();
    notify();
}

void ConverterDialog::remove(const std::vector<int>& target_selection) {
    // Rows going back need no coordinate check, because the data list may mix systems.
    move_rows(target_rows_, data_rows_, target_selection, false);
    notify();
}

void ConverterDialog::add_all() {
    if (!spec_.add_all) return;
    std::vector<int> all(data_rows_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    add(all);
}

void ConverterDialog::remove_all() {
    if (!spec_.add_all) return;
    std::vector<int> all(target_rows_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    remove(all);
}

void ConverterDialog::double_click_data(int row) {
    if (spec_.double_click) add({row});
}

void ConverterDialog::double_click_target(int row) {
    if (spec_.double_click) remove({row});
}

std::vector<SheetRow> ConverterDialog::selected_sheets() const { return target_rows_; }

int ConverterDialog::selection_count() const { return static_cast<int>(target_rows_.size()); }

std::string ConverterDialog::selection_count_text() const { return std::to_string(selection_count()); }

// ---- layers ---------------------------------------------------------------------

void ConverterDialog::set_layers(std::vector<LayerState> layers) {
    layers_ = std::move(layers);
    notify();
}

void ConverterDialog::set_layer_on(int index, bool on) {
    // An index outside the list is ignored without a notification.
    if (index < 0 || static_cast<std::size_t>(index) >= layers_.size()) return;
    layers_[static_cast<std::size_t>(index)].on = on;
    notify();
}

void ConverterDialog::set_layer_name(int index, const std::string& name) {
    if (index < 0 || static_cast<std::size_t>(index) >= layers_.size()) return;
    layers_[static_cast<std::size_t>(index)].name = name;
    notify();
}

void ConverterDialog::select_all_layers() {
    for (auto& l : layers_) l.on = true;
    notify();
}

void ConverterDialog::clear_all_layers() {
    for (auto& l : layers_) l.on = false;
    notify();
}

// Looks a layer up by its number, which need not follow its position: in the digital mapping
// dialog it is an item code.
int ConverterDialog::layer_index(int number) const {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].number == number) return static_cast<int>(i);
    return -1;
}

// ---- options --------------------------------------------------------------------

void ConverterDialog::set_option(int group, int value) {
    if (group < 0 || static_cast<std::size_t>(group) >= spec_.options.size()) return;
    if (!option_available(group)) return;
    const OptionSpec& o = spec_.options[static_cast<std::size_t>(group)];
    const int n = static_cast<int>(o.choices.size());
    if (o.kind == OptionKind::kChecks) {
        // The value is a mask with one bit per box, so three boxes allow 0 to 7. In the other
        // kinds it is an index, and three choices allow 0 to 2.
        if (value < 0 || value >= (1 << n)) return;
    } else if (value < 0 || value >= n) {
        return;
    }
    options_[static_cast<std::size_t>(group)] = value;
    notify();
}

bool ConverterDialog::set_option_by_cli(std::string_view name, std::string_view value) {
    // Check-box groups are not found by option_group_by_cli, so the position of a choice can serve
    // as the value here.
    const int g = option_group_by_cli(name);
    if (g < 0 || !option_available(g)) return false;
    const OptionSpec& o = spec_.options[static_cast<std::size_t>(g)];
    for (std::size_t c = 0; c < o.choices.size(); ++c) {
        if (o.choices[c].cli_value == value) {
            set_option(g, static_cast<int>(c));
            return true;
        }
    }
    return false;
}

int ConverterDialog::option_group_by_cli(std::string_view name) const {
    for (std::size_t g = 0; g < spec_.options.size(); ++g) {
        const OptionSpec& o = spec_.options[g];
        if (!o.cli_name.empty() && o.cli_name == name && o.kind != OptionKind::kChecks) return static_cast<int>(g);
    }
    return -1;
}

bool ConverterDialog::option_available(int group) const {
    // The sign is tested first, so a negative group is not turned into a huge index.
    return group >= 0 && data_set_->option_available(static_cast<std::size_t>(group));
}

void ConverterDialog::set_projection(int choice) {
    if (choice != 0 && choice != 1) return;
    projection_ = choice;
    notify();
}

std::vector<OutputFormat> output_formats_of(const DialogSpec& dialog) {
    std::vector<OutputFormat> formats{OutputFormat::shape, OutputFormat::gpkg};
    // A data set that writes grids has an option that disables the
    // projection radios (the ASCII grid choice).
    const bool grids = std::any_of(dialog.options.begin(), dialog.options.end(),
                                   [](const OptionSpec& o) { return o.disables_projection >= 0; });
    if (grids) formats.push_back(OutputFormat::gtiff);
    return formats;
}

std::vector<OutputFormat> ConverterDialog::output_formats() const { return output_formats_of(spec_); }

void ConverterDialog::set_output_format(OutputFormat format) {
    const auto offered = output_formats();
    // A format that is not offered leaves the current one in place, without a message.
    if (std::find(offered.begin(), offered.end(), format) == offered.end()) return;
    output_format_ = format;
    notify();
}

bool ConverterDialog::projection_enabled() const {
    for (std::size_t g = 0; g < spec_.options.size(); ++g) {
        int d = spec_.options[g].disables_projection;
        // An unavailable group holds -1 and cannot match, since d is at least 0 here.
        if (d >= 0 && options_[g] == d) return false;
    }
    return true;
}

// ---- run ------------------------------------------------------------------------

int ConverterDialog::zone_for(const ConvertRequest& request) const {
    const int col = spec_.coordinate_column;
    // With no sheets or no coordinate column the text is empty, which the rules below turn into a
    // plain 2000 or 0 instead of failing.
    const std::string first = request.sheets.empty() ? std::string() : cell(request.sheets.front(), col);
    switch (spec_.zone_rule) {
    case ZoneRule::kDataSet:
        return data_set_->zone_code(request);
    case ZoneRule::kLeadingNumber2000:
        // A text starting with "9" gives 2009; one without a leading number gives 2000.
        return leading_number(first) + 2000;
    case ZoneRule::kJgd2000OrTokyo:
        return first == "JGD2000" ? 2000 : 0;
    case ZoneRule::kFixed2000:
        return 2000;
    case ZoneRule::kTenthByte2000:
        // Nine bytes are skipped, so "abcdefghi12" gives 2012. A text of nine bytes or fewer gives
        // 2000. The count is in bytes of program text, where a Japanese character may take two.
        return leading_number(first.size() > 9 ? std::string_view(first).substr(9) : "") + 2000;
    case ZoneRule::kNone:
        return -1;
    }
    return -1;
}

namespace {

// Whether files can be made in folder: a probe file, created exclusively under
// a private name, is removed again at once.
bool folder_writable(const std::filesystem::path& folder) {
    // mkstemp replaces the X characters in this buffer with the name it chose, and unlink then
    // needs that changed name.
    std::string name = (folder / ".grivlet-probe-XXXXXX").string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

// The output folder text without one trailing separator (a lone separator,
// the root, stays).
std::string drop_trailing_separator(const std::string& text) {
    // "/out/" becomes "/out" while "/" stays. Just one separator goes, so "/out//" becomes
    // "/out/".
    if (text.size() > 1 && text.back() == '/') return text.substr(0, text.size() - 1);
    return text;
}

}  // namespace

ConvertRequest ConverterDialog::build_request() const {
    ConvertRequest r;
    r.sheets = selected_sheets();
    for (const auto& l : layers_) {
        // A layer without a check box counts as on whatever its flag says. Both vectors get one
        // entry per layer, so their index is the layer's row in the list.
        r.layer_on.push_back(!l.has_check || l.on ? 1 : 0);
        r.layer_names.push_back(l.name);
    }
    r.input_folder = input_folder;
    r.output_folder = std::filesystem::path(drop_trailing_separator(output_folder));
    r.options = options_;
    r.zone = -1;
    // Comes last because zone_for reads the request, and the data set may look at its sheets and
    // options. The zone stays -1 when the projection radios are enabled and set to no output; when
    // an option disables them, the zone is worked out regardless of projection_.
    if (!projection_enabled() || projection_ == 0) r.zone = zone_for(r);
    return r;
}

// The refusals come first and return before running_ is set, the data set is run or the settings
// are written. A refused attempt therefore leaves the stored values as they were, though the
// output folder may already have been created.
ConvertOutcome ConverterDialog::convert() {
    if (selection_count() == 0) {
        host_.message_box(J("変換対象データを選択してください。"));
        return ConvertOutcome::kRefused;
    }
    // The two flags tell a dialog with every box cleared, which is refused, from one that has no
    // check boxes and always converts its layers.
    bool has_checks = false, any_on = false;
    for (const auto& l : layers_) {
        if (!l.has_check) continue;
        has_checks = true;
        any_on = any_on || l.on;
    }
    if (has_checks && !any_on) {
        host_.message_box(J("変換する項目を最低１つ選択してください。"));
        return ConvertOutcome::kRefused;
    }
    // Asked before the output folder is touched, so a dialog can refuse the folder's name without
    // it being created.
    if (!extra_checks()) return ConvertOutcome::kRefused;

    const std::filesystem::path folder(drop_trailing_separator(output_folder));
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        ec.clear();
        // create_directory makes the last part of the path only: a missing parent ends in the
        // message below, as does an empty text.
        bool made = !folder.empty() && std::filesystem::create_directory(folder, ec) && !ec;
        if (!made || !std::filesystem::is_directory(folder, ec)) {
            host_.message_box(J("出力フォルダー見つからないか作成に失敗しました。\n別なフォルダーを選択して下さい。"));
            return ConvertOutcome::kRefused;
        }
    }

    // A folder that exists but takes no files (read-only) would convert
    // nothing: refused, and not remembered.
    if (!folder_writable(folder)) {
        host_.message_box(unwritable_folder_text(folder));
        return ConvertOutcome::kRefused;
    }

    // One run at a time writes into a folder: the lock is held until the
    // driver has finished.
    OutputFolderLock lock;
    // The lock is a local of convert, so it is also held while the settings are written and let go
    // on return.
    if (!lock.acquire(folder)) {
        host_.message_box(folder_in_use_text());
        return ConvertOutcome::kRefused;
    }

    // GDAL, loaded only for the GeoPackage and GeoTIFF outputs, must be there
    // before anything is written.
    if (output_options().format != OutputFormat::shape && !gdal_available()) {
        host_.message_box(gdal_missing_text());
        return ConvertOutcome::kRefused;
    }

    // Set before the notification, so the listener already sees the run as started.
    running_ = true;
    notify();
    ConvertRequest request = build_request();
    // What the writers need of the run beyond the front end's choices: the
    // zone its sets are closed with and the name of a GeoPackage.
    OutputOptions run_options = output_options();
    run_options.crs_zone = request.zone;
    // The default name comes from the dialog's id: "10000" gives "10000.gpkg". A name that was
    // already chosen is kept.
    if (run_options.geopackage_name.empty()) run_options.geopackage_name = spec_.id + ".gpkg";
    bool ran;
    {
        // The run's options are in force for this block only; they must be in place before run, as
        // the writers take the zone and the GeoPackage name from them.
        const ScopedOutputOptions scoped(run_options);
        ran = data_set_->run(request, host_);
    }

    // Reached whatever run returned, so the choices are remembered even after a run that reports
    // failure.
    if (settings_) {
        std::map<std::string, std::string> values;
        for (const auto& l : layers_) {
            if (l.settings_slot <= 0) continue;
            char name[32];
            // The value name must be formed exactly as in initialise, or a stored name would not
            // be found again.
            std::snprintf(name, sizeof name, "ShapeName%02d", l.settings_slot);
            values[name] = path_text_to_stored(l.name);
        }
        // The folder is stored as entered, with its trailing separator, not in the shortened form
        // used for the run.
        values["OutputPath"] = path_text_to_stored(output_folder);
        values["OutputFormat"] = output_format_word(output_format_);
        settings_->write_all(J(registry_path(spec_)), values);
    }
    running_ = false;
    notify();
    return ran ? ConvertOutcome::kConverted : ConvertOutcome::kNotRun;
}

void ConverterDialog::close() {
    // Only records the wish to close; the front end learns of it through the listener.
    close_requested_ = true;
    notify();
}

std::string output_format_caption(OutputFormat format) {
    switch (format) {
    case OutputFormat::shape: return J("シェープファイル");
    case OutputFormat::gpkg: return "GeoPackage";
    case OutputFormat::gtiff: return "GeoTIFF";
    }
    return {};
}

// ---- the dialog classes -------------------------------------------------------------

#define GRIVLET_DIALOG_CTOR(Name)                                         \
    Name::Name(Host& host, std::unique_ptr<DataSet> data_set)              \
        : ConverterDialog(spec_of(#Name), host, std::move(data_set)) {}

// The macro turns the class name into text and looks up the catalogue row by it. A class renamed
// here but not in the catalogue ends in the abort of spec_of when its dialog is constructed.
GRIVLET_DIALOG_CTOR(Cs2500Dlg)
GRIVLET_DIALOG_CTOR(Cs2500aDlg)
GRIVLET_DIALOG_CTOR(Cs25000aDlg)
GRIVLET_DIALOG_CTOR(Cs25000bDlg)
GRIVLET_DIALOG_CTOR(Cs25000xDlg)
GRIVLET_DIALOG_CTOR(Cs25000t2Dlg)
GRIVLET_DIALOG_CTOR(Cs25000t1Dlg)
GRIVLET_DIALOG_CTOR(Cs500Dlg)
GRIVLET_DIALOG_CTOR(Cs25000Dlg)
GRIVLET_DIALOG_CTOR(Cs200000Dlg)
GRIVLET_DIALOG_CTOR(Cs10000Dlg)
GRIVLET_DIALOG_CTOR(CfdmapDlg)
GRIVLET_DIALOG_CTOR(Cs250mDlg)
GRIVLET_DIALOG_CTOR(Cs1kmDlg)
GRIVLET_DIALOG_CTOR(Cs10mTDlg)
GRIVLET_DIALOG_CTOR(Cs110Dlg)
GRIVLET_DIALOG_CTOR(Cs50mDlg)
GRIVLET_DIALOG_CTOR(Cs5mDlg)
GRIVLET_DIALOG_CTOR(Cs10mvDlg)
GRIVLET_DIALOG_CTOR(CdmDlg)
GRIVLET_DIALOG_CTOR(CsjDlg)
#undef GRIVLET_DIALOG_CTOR

bool Cs50mDlg::extra_checks() {
    const std::string lowered = lower_ascii(output_folder);
    // The search is for ".gdb" anywhere after the first byte, in either case: "/data/Map.GDB" is
    // refused, and so is a folder inside it.
    if (lowered.size() > 1 && lowered.find(".gdb", 1) != std::string::npos) {
        host().message_box(J("出力フォルダーには通常のフォルダーを選択してください。"));
        return false;
    }
    return true;
}

void Cs5mDlg::after_scan() {
    // The base fills the lists and option states first; the limit is then taken from the data set
    // just scanned. With a data set of another type, selection_limit keeps its value.
    ConverterDialog::after_scan();
    if (const auto* mesh = dynamic_cast<const Mesh5mDataSet*>(&data_set()))
        selection_limit = mesh->selection_limit();
}

bool Cs5mDlg::extra_checks() {
    // A limit of 0 means none. With a limit of 10, ten sheets pass and eleven are refused.
    if (selection_limit > 0 && selection_count() > selection_limit) {
        char text[128];
        std::snprintf(text, sizeof text, J("変換対象データの選択数を%d以下にしてください").c_str(),
                      selection_limit);
        host().message_box(text);
        return false;
    }
    return true;
}

void Cs10mvDlg::add(const std::vector<int>& data_selection) {
    std::vector<int> valid;
    for (int i : data_selection)
        if (i >= 0 && static_cast<std::size_t>(i) < data_rows_.size()) valid.push_back(i);
    // Indexes outside the list are dropped first, so a selection without a real row does nothing
    // and brings up no message.
    if (valid.empty()) return;
    if (!target_rows_.empty()) {
        host().message_box(J("変換対象には一つしか追加できません。"));
        return;
    }
    std::sort(valid.begin(), valid.end());
    // The smallest index wins whatever the order of selection: {5, 2} adds row 2, then the message
    // tells that the other was left out.
    ConverterDialog::add({valid.front()});
    if (valid.size() > 1) host().message_box(J("変換対象には一つしか追加できません。"));
}

ConvertOutcome CsjDlg::convert() {
    // Nothing is converted: the base class's checks, run and saving of settings are all bypassed,
    // and the result is kRefused although the dialog closes.
    close();
    return ConvertOutcome::kRefused;
}

// ---- factory --------------------------------------------------------------------------

std::unique_ptr<ConverterDialog> make_dialog(std::string_view id, Host& host,
                                             std::unique_ptr<DataSet> data_set) {
    using Maker = std::unique_ptr<ConverterDialog> (*)(Host&, std::unique_ptr<DataSet>);
    struct Row {
        std::string_view class_name;
        Maker make;
    };
// Pairs the class name as text with a lambda that makes the class. The lambda captures nothing,
// which is what lets it convert to the plain function pointer Maker.
#define ROW(Name) \
    {#Name, [](Host& h, std::unique_ptr<DataSet> d) -> std::unique_ptr<ConverterDialog> { return std::make_unique<Name>(h, std::move(d)); }}
    static const Row rows[] = {
        ROW(Cs10000Dlg), ROW(Cs25000Dlg),   ROW(Cs200000Dlg),  ROW(Cs50mDlg),    ROW(Cs250mDlg),
        ROW(Cs1kmDlg),   ROW(CfdmapDlg),    ROW(Cs110Dlg),     ROW(Cs2500Dlg),   ROW(Cs10mTDlg),
        ROW(Cs25000aDlg), ROW(Cs2500aDlg),  ROW(Cs5mDlg),      ROW(Cs500Dlg),    ROW(Cs25000xDlg),
        ROW(Cs25000t2Dlg), ROW(Cs25000t1Dlg), ROW(Cs25000bDlg), ROW(CdmDlgModel), ROW(Cs10mvDlg),
        ROW(CsjDlg),        ROW(Cs50mTreeDlg),
    };
#undef ROW
    const DialogSpec* def = find_dialog_spec(id);
    if (!def) return nullptr;
    // CdmDlg comes with its item list (CdmDlgModel), Cs50mDlg with its two
    // sheet trees (Cs50mTreeDlg).
    std::string_view wanted = def->class_name;
    // The catalogue row keeps the base class's name, which the constructors look up; only the
    // class that is made differs.
    if (wanted == "CdmDlg") wanted = "CdmDlgModel";
    if (wanted == "Cs50mDlg") wanted = "Cs50mTreeDlg";
    for (const Row& r : rows)
        if (r.class_name == wanted) return r.make(host, std::move(data_set));
    // A catalogue row whose class is absent from the table gives nullptr, just as an unknown id
    // does, so callers must check the result.
    return nullptr;
}

}  // namespace grivlet
