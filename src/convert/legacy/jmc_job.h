// The JMC map data set ("JMCマップ(日本)"): folder scan, the conversion driver
// JmcJob and its DataSet.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "convert/common/dataset.h"
#include "convert/legacy/boundary_job.h"
#include "convert/legacy/jmc_reader.h"
#include "platform/host.h"
#include "writers/shape_writer.h"

namespace grivlet {

// A listed ".dat" file: the same entry as a boundary sheet (primary mesh code,
// path, box, name from the first-order mesh name table).
using JmcSheet = BoundarySheet;

// Lists the ".dat" files of folder, any case. None: the notice
// "数値地図が見つかりません。正しいフォルダーを選択してください。" and false.
bool scan_jmc_folder(const std::filesystem::path& folder, Host& host, std::vector<JmcSheet>& sheets);

// The rings of an area from the tables of the layer just read: each ring is
// the points of its lines (forward or backward by the sign of the entry),
// shared points kept. Part starts are the running point counts; a ring without
// points (two 0 entries in a row) is left out.
void jmc_area_rings(const JmcReader& reader, const JmcArea& area, std::vector<ShapePoint>& points,
                    std::vector<int>& part_starts);

class JmcJob {
public:
    static constexpr int kSets = 7;

    explicit JmcJob(Host& host);

    // Converts the sheets into the ticked sets. False when the run did not take
    // place (the error log could not be created).
    bool run_jmc(const std::vector<JmcSheet>& sheets, const std::array<bool, kSets>& on,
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
    static SheetRead read_sheet(const JmcSheet& sheet, const std::array<bool, kSets>& on, bool output_sea);
    static int field_count(int set);
    void define_set(int set);

    Host& host_;
    std::array<ShapeWriter, kSets> writers_;
};

class JmcDataSet : public DataSet {
public:
    bool scan_folder(const std::filesystem::path& folder, Host& host) override;
    std::vector<SheetRow> sheet_rows() const override;
    int zone_code(const ConvertRequest& request) const override;
    // request.options[0]: "ポリゴンの海部", 0 出力する / 1 出力しない.
    bool run(const ConvertRequest& request, Host& host) override;

    const std::vector<JmcSheet>& sheets() const { return sheets_; }

private:
    std::vector<JmcSheet> sheets_;
};

std::unique_ptr<DataSet> make_jmc_dataset();

}  // namespace grivlet
