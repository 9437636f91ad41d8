// What a converter dialog and grivlet-cli need of a data set: its folder scan
// and its conversion driver. One DataSet object lives as long as one dialog; it
// keeps the sheet table of its last scan.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace grivlet {

// One row of the sheet list: the texts of the list columns in the dialog's
// column order, including a hidden last column where the dialog has one.
// Program text (CP932).
struct SheetRow {
    std::vector<std::string> cells;
};

// Everything the dialog hands a driver at 変換.
struct ConvertRequest {
    std::vector<SheetRow> sheets;          // rows of the target list, in list order
    std::vector<int> layer_on;             // per layer in dialog order, 0 or 1
    std::vector<std::string> layer_names;  // per layer: output base name (path text: the file
                                           // system's bytes, not CP932)
    std::filesystem::path input_folder;
    std::filesystem::path output_folder;   // exists; trailing separator dropped
    std::vector<int> options;              // chosen index per option group, catalogue order
    int zone = -1;                         // zone code; -1: no projection files
};

class DataSet {
public:
    virtual ~DataSet() = default;

    // Scans folder and keeps the sheet table. False when no sheet was found (the
    // data set shows its own notice through host, as the dialog would).
    virtual bool scan_folder(const std::filesystem::path& folder, Host& host) = 0;
    // The rows for the data list, in sheet-table order.
    virtual std::vector<SheetRow> sheet_rows() const = 0;
    // Zone code for the chosen sheets and options when projection files are
    // wanted (the dialog passes -1 itself when they are not).
    virtual int zone_code(const ConvertRequest& request) const = 0;
    // Whether option group `group` (catalogue order) can be chosen after the
    // last scan; the dialog disables the choices of a group that cannot.
    virtual bool option_available(std::size_t group) const {
        (void)group;
        return true;
    }
    // Runs the conversion in the run frame. False when the run did not take
    // place (the error log could not be created).
    virtual bool run(const ConvertRequest& request, Host& host) = 0;
};

}  // namespace grivlet
