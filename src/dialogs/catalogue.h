// The catalogue of the twenty-one converter dialogs: one row of data per dialog
// (caption, registry key, list columns, layers, option groups, buttons, zone
// rule). The shared behaviour lives in ConverterDialog (converter_dialog.h);
// the dialog classes only pick their row.
//
// Texts in this table are UTF-8 (as written in the source). The dialog models
// turn them into program text (CP932) with J(); a front end that shows them
// directly may use them as they are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grivlet {

// One column of the two sheet lists. A hidden column has width 0 and an empty
// heading; it carries the row's position in the sheet table ("%06d").
struct ColumnSpec {
    std::string heading;
    int width = 0;
};

// One output layer of a dialog, in dialog order.
struct LayerSpec {
    std::string caption;       // check-box caption (or label), e.g. "道路線（接続関係） [DBF]"
    std::string default_name;  // default output base name ("" where the dialog has none)
    bool table_only = false;   // marked [DBF]: a table (.dbf) only
    bool has_check = true;     // false: a label only, the layer is always converted
    bool has_name = true;      // false: no name edit and no "ShapeNameNN" value
};

enum class OptionKind {
    kRadio,   // one radio group; the value is the chosen index
    kCombo,   // one combo box; the value is the chosen index
    kChecks,  // independent check boxes; the value is a bit mask (bit i = box i)
};

struct ChoiceSpec {
    std::string caption;    // as shown: "出力しない", "０で出力", "1", "日本測地系", ...
    std::string cli_value;  // grivlet-cli value: "skip", "zero", "1", "tokyo", ...
    int control_id = 0;     // radio button id (0 for combo entries)
};

struct OptionSpec {
    std::string caption;   // group caption: "海部", "出力ファイルの種類", ...
    std::string cli_name;  // grivlet-cli option name: "sea", "kind", "output", ...
    OptionKind kind = OptionKind::kRadio;
    std::vector<ChoiceSpec> choices;
    int default_value = 0;  // index (radio/combo) or mask (checks)
    int control_id = 0;     // combo box id (1107, 1112), 0 for radio groups
    // The choice that disables the projection radios 1104/1105 (ASCII grid
    // output); with it the zone code is handed on whatever the radios say.
    // -1: none.
    int disables_projection = -1;
};

// One of the extra buttons beside the shared list and layer buttons.
struct ButtonSpec {
    int id = 0;
    std::string caption;
    bool enabled = false;
};

// How the zone code handed to the driver is found (the dialog hands -1 itself
// when "出力しない" is chosen, except under an option's disables_projection).
enum class ZoneRule {
    kDataSet,            // the data set's zone_code() (scan data, options): 2500, 10000, meshes, dm, ...
    kLeadingNumber2000,  // number at the start of the first target row's 座標系 text + 2000
    kJgd2000OrTokyo,     // 2000 when the first target row's 座標系 text is "JGD2000", else 0
    kFixed2000,          // always 2000
    kTenthByte2000,      // number from the tenth byte of the first target row's 座標系 text + 2000
    kNone,               // nothing is converted (CsjDlg)
};

struct DialogSpec {
    std::string id;          // grivlet-cli id ("10000", "jmc", "5m", ...; "sj" for CsjDlg)
    std::string word;        // chooser command-line word ("" where there is none)
    std::string class_name;  // "Cs10000Dlg"
    int resource = 0;        // dialog template number
    int command = 0;         // the chooser's command id (1000, 1001, ...)
    std::string caption;
    std::string registry_key;  // "S10000": key "Software\Halvorn\Plotmere\S10000\Parameters"
    std::string prompt;        // prompt of the input-folder dialog
    bool on_chooser = false;   // a visible button of the format chooser
    bool cli = true;           // offered by grivlet-cli (false for CsjDlg)

    std::vector<ColumnSpec> columns;  // both sheet lists, including a hidden last column
    bool hidden_column = true;        // the last column is the hidden index column
    bool tree_views = false;          // Cs50mDlg: two trees instead of the lists
    bool item_list = false;           // CdmDlg: layers are the items of the scan (list 1088)

    std::vector<LayerSpec> layers;
    std::string name_label;  // label of a single name field ("シェープファイル名"), else ""
    bool stores_names = true;  // "ShapeNameNN" values kept in the settings
    std::vector<OptionSpec> options;
    int default_projection = 0;  // 0 出力する, 1 出力しない

    std::vector<ButtonSpec> buttons;  // 1066, 1041, 1097 where present
    bool add_all = true;              // 全て追加 / 全て削除 present
    bool select_buttons = true;       // 全選択 / 全解除 (ids 2 and 3) present
    bool double_click = true;         // a double click moves a row
    bool single_target = false;       // Cs10mvDlg: one sheet at most in the target list
    bool drop_edit = true;            // output-folder edit accepts a dropped folder
    int coordinate_column = -1;       // column compared by the coordinate-system rule, -1 none
    bool converts = true;             // false: 変換 closes the dialog (CsjDlg)
    ZoneRule zone_rule = ZoneRule::kDataSet;
};

// All twenty-one dialogs, in the order of the format chooser's command ids.
const std::vector<DialogSpec>& dialog_catalogue();
// By grivlet-cli id (exact) or class name; nullptr when unknown.
const DialogSpec* find_dialog_spec(std::string_view id);
const DialogSpec* find_dialog_spec_by_class(std::string_view class_name);

// "Software\Halvorn\Plotmere\" + key + "\Parameters"
std::string registry_path(const DialogSpec& def);

}  // namespace grivlet
