#pragma once
// A thread that inflates the compressed pieces of one MF4 data stream ahead of the reading
// thread, in order and a few at most, with a file handle of its own.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log_readers/mf4_data.hpp"

namespace tolvane {

class Mf4InflateAhead {
public:
    // Started on `path` for the packed ones of `pieces`; none when the thread cannot start.
    static std::unique_ptr<Mf4InflateAhead> start(const std::string& path, const std::vector<Mf4Piece>& pieces);
    ~Mf4InflateAhead();
    Mf4InflateAhead(const Mf4InflateAhead&) = delete;
    Mf4InflateAhead& operator=(const Mf4InflateAhead&) = delete;

    // The next packed piece, unpacked; waits for it, and raises what inflating it raised.
    std::vector<std::uint8_t> next();

private:
    Mf4InflateAhead(std::string path, std::vector<Mf4Piece> packed);
    void run() noexcept;

    struct Unpacked {
        std::vector<std::uint8_t> bytes;
        std::exception_ptr failure;
    };

    std::string path_;
    std::vector<Mf4Piece> packed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Unpacked> ready_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tolvane
