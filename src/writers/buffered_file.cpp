#include "writers/buffered_file.h"

namespace grivlet {
namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}  // namespace

BufferedFile::~BufferedFile() { close(); }

bool BufferedFile::create(const std::filesystem::path& p) {
    close();
    fp_ = std::fopen(p.c_str(), "wb");
    if (!fp_) return false;
    std::setvbuf(fp_, nullptr, _IONBF, 0);
    buf_.reset(new unsigned char[kBufferSize]);  // no need to clear it
    capacity_ = kBufferSize;
    used_ = 0;
    written_ = 0;
    failed_ = false;
    return true;
}

void BufferedFile::flush() {
    if (!fp_ || used_ == 0) return;
    if (std::fwrite(buf_.get(), 1, used_, fp_) != used_) failed_ = true;
    used_ = 0;
}

void BufferedFile::make_room(std::size_t n) {
    flush();
    if (n > capacity_ && fp_) {  // a record larger than the buffer
        buf_.reset(new unsigned char[n]);
        capacity_ = n;
    }
}

void BufferedFile::write_through(const void* data, std::size_t n) {
    if (!fp_ || n == 0) return;
    const auto* p = static_cast<const unsigned char*>(data);
    written_ += n;
    if (used_ + n > capacity_) {
        flush();
        if (n >= capacity_) {
            if (std::fwrite(p, 1, n, fp_) != n) failed_ = true;
            return;
        }
    }
    std::memcpy(buf_.get() + used_, p, n);
    used_ += n;
}

void BufferedFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
    if (!fp_) return;
    flush();
    if (std::fseek(fp_, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, n, fp_) != n)
        failed_ = true;
    if (offset + n > written_) written_ = offset + n;
    if (std::fseek(fp_, 0, SEEK_END) != 0) failed_ = true;
}

bool BufferedFile::close() {
    if (!fp_) return !failed_;
    flush();
    if (std::fclose(fp_) != 0) failed_ = true;
    fp_ = nullptr;
    buf_.reset();
    capacity_ = 0;
    used_ = 0;
    return !failed_;
}

}  // namespace grivlet
