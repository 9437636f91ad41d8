// Replays a fuzz entry point over seed files and deterministic mutations of
// them (byte flips, truncations, duplicated and dropped lines). Any crash,
// sanitizer report or broken invariant (the entry points check them, see
// invariants.h) fails the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void run(const std::vector<uint8_t>& bytes) {
    // GRIVLET_FUZZ_LAST=<file>: each input is written there before it runs, so
    // that the one that fails can be kept as a regression file.
    static const char* last = std::getenv("GRIVLET_FUZZ_LAST");
    if (last) std::ofstream(last, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    // Like libFuzzer, never hand over a null pointer, even for empty input.
    static const uint8_t empty = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
}

void mutate_and_run(const std::vector<uint8_t>& seed, std::mt19937& rng) {
    run(seed);
    if (seed.empty()) return;
    std::uniform_int_distribution<size_t> pos(0, seed.size() - 1);
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> m = seed;
        switch (i % 5) {
        case 0: m[pos(rng)] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 1: m.resize(pos(rng)); break;
        case 2: m[pos(rng)] = static_cast<uint8_t>("0-9 \n\r,.EHMN"[rng() % 13]); break;
        case 3: {  // duplicate a slice
            size_t a = pos(rng), b = pos(rng);
            if (a > b) std::swap(a, b);
            m.insert(m.begin() + static_cast<long>(b), seed.begin() + static_cast<long>(a),
                     seed.begin() + static_cast<long>(b));
            break;
        }
        default: {  // drop a slice
            size_t a = pos(rng), b = pos(rng);
            if (a > b) std::swap(a, b);
            m.erase(m.begin() + static_cast<long>(a), m.begin() + static_cast<long>(b));
            break;
        }
        }
        run(m);
    }
}

}  // namespace

// replay_<target> <seed file or folder>... [--exact <file or folder>...]
// Inputs named after --exact (the kept regression files) run as they are,
// without mutations.
int main(int argc, char** argv) {
    std::mt19937 rng(12345);
    size_t count = 0;
    bool exact = false;
    for (int a = 1; a < argc; ++a) {
        if (std::string(argv[a]) == "--exact") {
            exact = true;
            continue;
        }
        std::filesystem::path p(argv[a]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (std::filesystem::exists(p)) {
            files.push_back(p);
        }
        std::sort(files.begin(), files.end());
        for (auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            if (exact)
                run(bytes);
            else
                mutate_and_run(bytes, rng);
            ++count;
        }
    }
    run({});
    std::cout << "replayed " << count << " seeds\n";
    return count > 0 ? 0 : 1;
}
