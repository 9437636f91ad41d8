#include "dialogs/dataset_registry.h"

#include <array>

namespace grivlet {
namespace {

using Factory = std::unique_ptr<DataSet> (*)();

struct Entry {
    std::string_view id;
    Factory make;  // nullptr: converter not built yet
};

// One row per data set; a converter family fills in its factory.
const std::array<Entry, 20> kEntries = {{
    {"10000", nullptr},
    {"25000", nullptr},
    {"200000", nullptr},
    {"50m", nullptr},
    {"250m", nullptr},
    {"1km", nullptr},
    {"jmc", nullptr},
    {"110", nullptr},
    {"2500", nullptr},
    {"10m", nullptr},
    {"25000a", nullptr},
    {"2500a", nullptr},
    {"500", nullptr},
    {"25000x", nullptr},
    {"25000tx", nullptr},
    {"5000tx", nullptr},
    {"dm", nullptr},
    {"10mv", nullptr},
    {"5m", nullptr},
    {"25000b", nullptr},
}};

const Entry* find(std::string_view id) {
    for (const auto& e : kEntries)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

std::unique_ptr<DataSet> make_dataset(std::string_view id) {
    const Entry* e = find(id);
    return e && e->make ? e->make() : nullptr;
}

bool dataset_available(std::string_view id) {
    const Entry* e = find(id);
    return e && e->make;
}

}  // namespace grivlet
