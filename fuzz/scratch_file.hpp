#pragma once
// The fuzz input as a file the readers can open: one per process, written again for each input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The file's path (/tmp/<name>_<process><suffix>) once it holds `data`; nullptr when it cannot
// be written.
inline const std::string* write_scratch_file(const char* name, const char* suffix, const std::uint8_t* data,
                                             std::size_t size) {
    static const std::string path = "/tmp/" + std::string(name) + "_" + std::to_string(getpid()) + suffix;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return nullptr;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written ? &path : nullptr;
}
