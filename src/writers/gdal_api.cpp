#include "writers/gdal_api.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace grivlet {
namespace {

constexpr const char* kModuleName = "libgrivlet-gdal.so";

struct Loaded {
    const GdalApi* api = nullptr;
    std::string error;
};

// Where the module of this program lies: a program of the build tree uses
// the module built there; an installed one the module installed beside it
// (the library folder as seen from the program's folder). Found from the
// program's own path, never from the working folder or the environment.
std::filesystem::path module_path() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    fs::path build = fs::weakly_canonical(fs::path(GRIVLET_BUILD_DIR), ec);
    if (ec) build = GRIVLET_BUILD_DIR;
    const auto [b, p] = std::mismatch(build.begin(), build.end(), program.begin(), program.end());
    if (b == build.end()) return build / "lib" / kModuleName;
    return (program.parent_path() / GRIVLET_MODULE_FROM_PROGRAM / kModuleName).lexically_normal();
}

Loaded load() {
    Loaded out;
    const std::filesystem::path path = module_path();
    if (path.empty()) {
        out.error = std::string(kModuleName) + ": the program's own folder is not known";
        return out;
    }
    // Kept for the life of the process: GDAL's drivers stay registered.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        out.error = why ? why : path.string();
        return out;
    }
    const auto entry = reinterpret_cast<GdalApiEntry>(::dlsym(module, GRIVLET_GDAL_ENTRY));
    const GdalApi* api = entry ? entry() : nullptr;
    if (!api || api->version != kGdalApiVersion || api->size != sizeof(GdalApi)) {
        out.error = path.string() + ": not the module of this build";
        return out;
    }
    api->CPLSetErrorHandler(api->CPLQuietErrorHandler);
    api->GDALAllRegister();
    out.api = api;
    return out;
}

const Loaded& loaded() {
    static std::once_flag once;
    static Loaded l;
    std::call_once(once, [] { l = load(); });
    return l;
}

}  // namespace

const GdalApi* gdal_api() { return loaded().api; }

bool gdal_available() { return gdal_api() != nullptr; }

std::string gdal_load_error() { return loaded().error; }

}  // namespace grivlet
