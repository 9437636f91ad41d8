/*
 * Turns a data set id into a new data set through a fixed table of ids and factory functions. Both
 * public functions look the id up with the same find(), so an id reported as available is one that
 * make_dataset() has a factory for. Adding a data set means adding a row and raising the array
 * size to match.
 */
#include "dialogs/dataset_registry.h"

#include <array>

#include "convert/dm/dm_dataset.h"
#include "convert/dm2500/dm2500_dataset.h"

#include "convert/legacy/boundary_job.h"
#include "convert/legacy/dm10000_dataset.h"
#include "convert/legacy/jmc_job.h"
#include "convert/mesh/mesh_datasets.h"
#include "convert/xml/boundary25000x_dataset.h"
#include "convert/xml/sdf25k_dataset.h"
#include "convert/xml/land_condition_dataset.h"
#include "convert/xml/land_use_dataset.h"
#include "convert/xml/framework25000a_dataset.h"
#include "convert/xml/general500_dataset.h"
#include "convert/xml/dm2500a_dataset.h"

namespace grivlet {
namespace {

using Factory = std::unique_ptr<DataSet> (*)();

struct Entry {
    std::string_view id;
    Factory make;  // nullptr: converter not built yet
};

// One row per data set; a converter family fills in its factory.
const std::array<Entry, 20> kEntries = {{
    {"10000", make_dm10000_dataset},
    {"25000", make_boundary25000_dataset},
    {"200000", make_boundary200000_dataset},
    {"50m", &make_mesh50m_dataset},
    {"250m", &make_mesh250m_dataset},
    {"1km", &make_mesh1km_dataset},
    {"jmc", make_jmc_dataset},
    {"110", &make_landuse110_dataset},
    {"2500", make_dm2500_dataset},
    {"10m", &make_landuse10m_dataset},
    {"25000a", &xml::make_framework25000a_dataset},
    {"2500a", &xml::make_dm2500a_dataset},
    {"500", &xml::make_general500_dataset},
    {"25000x", &xml::make_boundary25000x_dataset},
    {"25000tx", &make_land_condition_dataset},
    {"5000tx", &make_land_use_dataset},
    {"dm", &dm::make_dm_dataset},
    {"10mv", &make_volcano_dataset},
    {"5m", &make_mesh5m_dataset},
    {"25000b", &xml::make_sdf25k_dataset},
}};

// Compares ids exactly, in table order, so the first row would win if an id stood twice. The
// pointer stays valid for the whole run because the table is a static constant.
const Entry* find(std::string_view id) {
    for (const auto& e : kEntries)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

std::unique_ptr<DataSet> make_dataset(std::string_view id) {
    const Entry* e = find(id);
    // Covers both an unknown id and a row with a null factory before the call.
    return e && e->make ? e->make() : nullptr;
}

bool dataset_available(std::string_view id) {
    const Entry* e = find(id);
    return e && e->make;
}

}  // namespace grivlet
