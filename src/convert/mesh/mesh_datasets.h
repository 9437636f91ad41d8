// The seven mesh data sets: elevation meshes 1 km, 250 m and 50 m (points in
// latitude/longitude), 5 m/2 m/1 m and 10 m volcano (points or ASCII grid in
// plane-rectangular metres), the 10 m land-use mesh (points or grid) and the
// 1/10 subdivision land-use mesh (points).
//
// Options arrive as ConvertRequest::options, one chosen index per option group
// in catalogue order:
//   "1km":           [0] sea skip/zero/nodata, [1] kind elev/mean
//   "250m", "50m":   [0] sea skip/zero/nodata
//   "5m", "10m":     [0] output shape/grid
//   "10mv":          [0] output shape/grid, [1] year h19/h18
// A missing index counts as the first choice.
//
// Sheet rows carry the row's position in the sheet table ("%06d") in their last
// column; the drivers find their entries through it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/mesh/mesh_geometry.h"

namespace grivlet {

class ErrorLog;

// One sheet a scan found (the sheet table entry of the mesh data sets).
struct MeshSheet {
    std::string file_name;          // data file name without folder (native)
    std::filesystem::path folder;   // folder holding the data file
    double west = 0;                // degrees or metres
    double south = 0;
    double east = 0;
    double north = 0;
    int code = 0;                   // mesh code or sheet number shown in the lists
    std::string name;               // sheet name (program text)
    // Header-file data sets (5 m/2 m/1 m, volcano):
    int zone = 0;                   // plane-rectangular zone
    int cols = 0;                   // points east-west
    int rows = 0;                   // points north-south
    int spacing = 0;                // metres (5 m/2 m/1 m)
    std::filesystem::path header;   // the header file
    std::string header_fault;       // the first key whose number could not be read and
                                    // its text (program text); empty when none

    mesh::Rect rect() const { return {west, south, east, north}; }
};

class MeshDataSet : public DataSet {
public:
    const std::vector<MeshSheet>& sheets() const { return sheets_; }
    std::vector<SheetRow> sheet_rows() const override;
    // The row of one table entry (the row shown in the data list).
    virtual SheetRow row_for(int index) const = 0;
    // Table indexes of request rows, in request order; rows that name no entry
    // are left out.
    std::vector<int> selected_indexes(const ConvertRequest& request) const;

protected:
    // The chosen entries in request order, less those whose problem (a log
    // line) is not empty: each of those is logged and left out of the run.
    std::vector<MeshSheet> chosen_sheets(const ConvertRequest& request, ErrorLog& log,
                                         const std::function<std::string(const MeshSheet&)>& problem) const;

    std::vector<MeshSheet> sheets_;
};

// "1km", "250m", "50m".
class ElevMeshDataSet : public MeshDataSet {
public:
    enum class Kind { k1km, k250m, k50m };
    explicit ElevMeshDataSet(Kind kind);

    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    SheetRow row_for(int index) const override;
    int zone_code(const ConvertRequest& request) const override;
    // 1 km: the elevation kind (group 1) only when the scan read "zumei.csv".
    bool option_available(std::size_t group) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    Kind kind() const { return kind_; }
    // 1 km: false when the last scan found no "zumei.csv" (標高/平均標高 disabled,
    // the elevation kind is then -1 whatever the option says).
    bool kind_available() const { return kind_available_; }

private:
    Kind kind_;
    bool kind_available_ = false;
};

// "5m": header files HEADER\*.CSV, data DATA\<title>.LEM.
class Mesh5mDataSet : public MeshDataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    SheetRow row_for(int index) const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    // Most sheets one conversion may take: spacing x spacing x 100 with the
    // spacing of the first header found (0 before a scan).
    int selection_limit() const { return selection_limit_; }

private:
    int selection_limit_ = 0;
};

// "10mv": one sheet per conversion; header files HEADER\*.CSV or 旧ヘッダ\*.CSV,
// data LEM\<title>.LEM.
class VolcanoDataSet : public MeshDataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    SheetRow row_for(int index) const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;
};

// "10m": ludata\*.tdu in sheets of 4 km x 3 km of one area (S, K or C).
class Landuse10mDataSet : public MeshDataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    SheetRow row_for(int index) const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;

    // The area of the last scan (nullptr before a successful scan) and whether
    // its file names carry the "N" (JGD2000) prefix.
    const mesh::LanduseArea* area() const { return area_; }
    bool jgd2000() const { return jgd2000_; }

private:
    const mesh::LanduseArea* area_ = nullptr;
    bool jgd2000_ = false;
};

// "110": *.lus, one first-order mesh per file.
class Landuse110DataSet : public MeshDataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    SheetRow row_for(int index) const override;
    int zone_code(const ConvertRequest& request) const override;
    bool run(const ConvertRequest& request, Host& host) override;
};

std::unique_ptr<DataSet> make_mesh1km_dataset();
std::unique_ptr<DataSet> make_mesh250m_dataset();
std::unique_ptr<DataSet> make_mesh50m_dataset();
std::unique_ptr<DataSet> make_mesh5m_dataset();
std::unique_ptr<DataSet> make_volcano_dataset();
std::unique_ptr<DataSet> make_landuse10m_dataset();
std::unique_ptr<DataSet> make_landuse110_dataset();

}  // namespace grivlet
