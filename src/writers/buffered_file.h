// BufferedFile: sequential binary output through a buffer of its own, with
// room in the buffer handed out for records made in place.
//
// A full buffer is handed to one background thread, which writes the buffers
// of every open file in the order they were handed over, while the caller
// fills a second buffer: copying the bytes into the operating system overlaps
// making the next ones. The bytes reach each file in the order written.
//
// The file is an OutputFile: written under a temporary name, renamed into
// place by close() when every write succeeded (or by the owner of a set of
// files through finish() and output()), removed otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "writers/output_file.h"

namespace grivlet {

class BufferedFile {
public:
    BufferedFile() = default;
    ~BufferedFile();
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // Creates the temporary file for p; p itself appears at close().
    bool create(const std::filesystem::path& p);
    bool is_open() const { return open_; }
    void write(const void* data, std::size_t n) {
        // The common case, room in the buffer, without a call; capacity_ is 0
        // while no file is open, and n == 0 takes the other way too.
        if (n - 1 < capacity_ - used_) {
            std::memcpy(buf_.get() + used_, data, n);
            used_ += n;
            written_ += n;
            return;
        }
        write_through(data, n);
    }
    // Room for n bytes at the end of the buffer, handed on first when needed:
    // the caller fills up to n bytes, then calls commit with the count it
    // filled. Null while no file is open.
    unsigned char* reserve(std::size_t n) {
        if (n > capacity_ - used_) make_room(n);
        return buf_ ? buf_.get() + used_ : nullptr;
    }
    void commit(std::size_t n) {
        used_ += n;
        written_ += n;
    }
    // Overwrites bytes at an absolute offset (everything before is written first).
    void write_at(std::uint64_t offset, const void* data, std::size_t n);
    std::uint64_t size() const { return written_; }
    // Writes out and renames the file into place; false (file removed) when a
    // write failed.
    bool close();
    // Writes out and closes; the file stays pending in output() for the owner
    // of a set to commit or discard. False when a write failed.
    bool finish();
    OutputFile& output() { return file_; }
    bool failed() const { return failed_; }

    // The buffer in the background thread's hands; guarded by that thread's lock.
    struct InFlight {
        bool busy = false;
        bool failed = false;
    };

private:
    void make_room(std::size_t n);
    void hand_over();      // the filled buffer to the background thread
    void write_out_now();  // the filled buffer, on this thread, after the one in flight
    void wait_written();   // until the buffer in flight is written
    void write_through(const void* data, std::size_t n);

    OutputFile file_;
    bool open_ = false;
    std::unique_ptr<unsigned char[]> buf_;    // being filled; allocated while a file is open
    std::unique_ptr<unsigned char[]> spare_;  // in flight or free; made at the first hand-over
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;  // bytes of buf_ not yet handed on
    std::uint64_t written_ = 0;
    bool failed_ = false;
    InFlight in_flight_;
};

}  // namespace grivlet
