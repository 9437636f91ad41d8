// Totals of what a generator wrote (counts, sums, smallest and largest
// values), kept while writing and saved as "key value" lines: the large-input
// tests compare a conversion's output, read back with GDAL, with them.
#pragma once

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

class GenTotals {
public:
    void add(const std::string& key, double v) { values_[key] += v; }
    void low(const std::string& key, double v) {
        auto [it, fresh] = values_.try_emplace(key, v);
        if (!fresh) it->second = std::min(it->second, v);
    }
    void high(const std::string& key, double v) {
        auto [it, fresh] = values_.try_emplace(key, v);
        if (!fresh) it->second = std::max(it->second, v);
    }
    // min.<key> and max.<key>
    void range(const std::string& key, double v) {
        low("min." + key, v);
        high("max." + key, v);
    }
    // Writes the totals to path (nothing when path is empty); false on failure.
    bool save(const std::string& path) const {
        if (path.empty()) return true;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (!f) return false;
        for (const auto& [k, v] : values_) std::fprintf(f, "%s %.17g\n", k.c_str(), v);
        return std::fclose(f) == 0;
    }

private:
    std::map<std::string, double> values_;
};
