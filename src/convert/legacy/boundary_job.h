// The 1:25,000 and 1:200,000 boundary and coastline data sets: folder scan,
// the conversion driver BoundaryJob and their DataSet.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/common/shape_batch.h"
#include "convert/common/sheet_notes.h"
#include "convert/legacy/boundary_reader.h"
#include "job/error_log.h"
#include "job/work_job.h"
#include "platform/host.h"
#include "writers/shape_writer.h"

namespace grivlet {

// One listed file.
struct BoundarySheet {
    std::string code;  // first four characters of the mesh code (the primary mesh)
    std::filesystem::path path;
    double box[4] = {0, 0, 0, 0};  // x min, y min, x max, y max in degrees
    std::string name;              // display name (program text)
};

// Box of a primary mesh from the digits p = (2, 2) and q = (4, 2) of a first
// line: x min = q + 100, y min = p / 1.5, one degree wide, 40 minutes high.
void primary_mesh_box(std::string_view first_line, double box[4]);

// What the host is told of a listed file in which no sheet was found (an empty
// or garbled file): the reader passes over such lines without a message.
inline constexpr const char* kNoSheetHeader = "holds no sheet header: nothing was converted";

// The four list columns of a sheet: "図郭番号", "図郭名", "座標" and the hidden
// position in the scan ("%06d").
SheetRow boundary_sheet_row(const BoundarySheet& sheet, int position);

// Finds the entries of the rows of the target list through their hidden
// position column, in list order; rows that name no entry are passed over.
std::vector<BoundarySheet> boundary_chosen_sheets(const std::vector<BoundarySheet>& table,
                                                  const std::vector<SheetRow>& rows);

// The name of a primary mesh code in the first-order mesh name table (empty
// when the code is not there).
std::string primary_mesh_name(std::string_view code);

// Lists the ".sby" (1:200,000) or ".mby" (1:25,000) files of folder, any case.
// None: the notice "数値地図が見つかりません。正しいフォルダーを選択してください。" and false.
bool scan_boundary_folder(BoundaryScale scale, const std::filesystem::path& folder, Host& host,
                          std::vector<BoundarySheet>& sheets);

// The rings of an area from the tables of the layer just read: each component
// is one ring, the points of its lines appended line after line (forward for a
// positive serial, backward for a negative one), shared points kept. Part
// starts are the running point counts; a component without points gives no
// ring.
void boundary_area_rings(const BoundaryReader& reader, const BoundaryArea& area,
                         std::vector<ShapePoint>& points, std::vector<int>& part_starts);

class BoundaryJob {
public:
    static constexpr int kSets = 6;

    BoundaryJob(BoundaryScale scale, Host& host);

    // Converts the sheets into the ticked sets. False when the run did not take
    // place (the error log could not be created).
    bool run_boundaries(const std::vector<BoundarySheet>& sheets, const std::array<bool, kSets>& on,
                        const std::array<std::string, kSets>& names,
                        const std::filesystem::path& output_folder, bool output_sea, int zone);

private:
    // One sheet read and its records made (on a worker thread when sheets are
    // read in parallel), with what the reading said.
    struct SheetRead {
        SheetNotes notes;
        int problems = 0;  // messages among the notes
        int layers = 0;
        std::array<ShapeBatch, kSets> sets;
    };
    SheetRead read_sheet(const BoundarySheet& sheet, const std::array<bool, kSets>& on, bool output_sea) const;
    static int field_count(int set);
    void define_set(int set);

    BoundaryScale scale_;
    Host& host_;
    std::array<ShapeWriter, kSets> writers_;
};

class BoundaryDataSet : public DataSet {
public:
    explicit BoundaryDataSet(BoundaryScale scale) : scale_(scale) {}

    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    // request.options[0]: "ポリゴンの海部", 0 出力する / 1 出力しない.
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<BoundarySheet>& sheets() const { return sheets_; }

private:
    BoundaryScale scale_;
    std::vector<BoundarySheet> sheets_;
};

std::unique_ptr<DataSet> make_boundary25000_dataset();
std::unique_ptr<DataSet> make_boundary200000_dataset();

}  // namespace grivlet
