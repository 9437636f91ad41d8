// Data sets by their grivlet-cli id ("10000", "25000", "50m", "dm", ...).
#pragma once

#include <memory>
#include <string_view>

#include "convert/common/dataset.h"

namespace grivlet {

// A new DataSet for id, or nullptr when the id is unknown or its converter is
// not built yet (see dataset_available).
std::unique_ptr<DataSet> make_dataset(std::string_view id);
bool dataset_available(std::string_view id);

}  // namespace grivlet
