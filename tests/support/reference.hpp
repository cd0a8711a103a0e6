// The stored outputs of the gfortran reference programs of tests/fortran
// (tests/data/<program>/..., written by tests/fortran/regenerate), which the
// tests compare the model's bytes with.
#pragma once

#include <cstddef>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/tmpdir.hpp"

namespace testsupport {

// The whole of a stored output, by its path under tests/data.
inline std::string reference(const std::string& path) { return read_file(std::string(TEST_DATA_DIR) + "/" + path); }

// Lines first..last (from 1, both included) of a stored output, each with
// its newline; a line beyond the end is a fault of the test.
inline std::string reference_lines(const std::string& path, int first, int last) {
    const std::string all = reference(path);
    std::size_t b = 0;
    for (int n = 1; n < first; ++n) {
        b = all.find('\n', b);
        if (b == std::string::npos) throw std::out_of_range(path + ": no line " + std::to_string(first));
        ++b;
    }
    std::size_t e = b;
    for (int n = first; n <= last; ++n) {
        e = all.find('\n', e);
        if (e == std::string::npos) throw std::out_of_range(path + ": no line " + std::to_string(last));
        ++e;
    }
    return all.substr(b, e - b);
}
inline std::string reference_line(const std::string& path, int n) { return reference_lines(path, n, n); }

// Lines first..last (from 1) of the part of a stored output that follows
// its marker line " == name" (a reference program printing for several
// tests marks each test's part so).
inline std::string reference_part(const std::string& path, const std::string& name, int first, int last) {
    const std::string all = reference(path);
    const std::string marker = " == " + name + "\n";
    const std::size_t m = all.rfind(marker, 0) == 0 ? 0 : all.find("\n" + marker);
    if (m == std::string::npos) throw std::out_of_range(path + ": no part " + name);
    std::size_t b = all.find('\n', m == 0 ? 0 : m + 1) + 1;
    for (int n = 1; n < first; ++n) b = all.find('\n', b) + 1;
    std::size_t e = b;
    for (int n = first; n <= last; ++n) {
        e = all.find('\n', e);
        if (e == std::string::npos) throw std::out_of_range(path + ": part " + name + " has no line " + std::to_string(last));
        ++e;
    }
    return all.substr(b, e - b);
}

// The numbers that follow `key` on the line of a stored output that starts
// with it (as the reading references print what their reads left: "a row 2"
// and the values, "time" and the value, ...).
inline std::vector<double> reference_values(const std::string& path, const std::string& key) {
    std::istringstream all(reference(path));
    std::string line;
    while (std::getline(all, line)) {
        if (line.compare(0, key.size(), key) != 0 || (line.size() > key.size() && line[key.size()] != ' ')) continue;
        std::istringstream rest(line.substr(key.size()));
        std::vector<double> v;
        for (double x; rest >> x;) v.push_back(x);
        return v;
    }
    throw std::out_of_range(path + ": no line " + key);
}

}  // namespace testsupport
