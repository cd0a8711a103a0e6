// Builders of gridded field files for the reader, topography and till tests
// (the five header lines and position-coded rows, southernmost row first),
// and the console texts the tests expect.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

struct GridHeader {
    std::string title = "test field";
    std::string code = "3 0 0.0";  // field-type code, format code, scale factor
    int niin = 5;
    int njin = 5;
    std::string spacing = "0.5 0.5";  // dphidin dthedin
    std::string time = "    -1000.0";  // columns 16 on of the time line
};

inline std::string grid_header(const GridHeader& h) {
    return h.title + "\n" + h.code + "\n" + std::to_string(h.niin) + " " + std::to_string(h.njin) +
           " -10.0 10.0 -5.0 5.0 " + h.spacing + "\n" + "this line is skipped\n" + "time (years):  " + h.time + "\n";
}

// One line per row, from row jhi down to row jlo, each holding point(i, j)
// for i = ilo..ihi separated by blanks.
inline std::string grid_rows(int ilo, int ihi, int jlo, int jhi, const std::function<std::string(int, int)>& point) {
    std::string s;
    for (int j = jhi; j >= jlo; --j) {
        for (int i = ilo; i <= ihi; ++i) {
            if (i > ilo) s += ' ';
            s += point(i, j);
        }
        s += '\n';
    }
    return s;
}

// An integer as gfortran's list-directed output writes it after another
// item: right-aligned in 12 characters.
inline std::string li(int v) {
    std::string s = std::to_string(v);
    return std::string(s.size() < 12 ? 12 - s.size() : 0, ' ') + s;
}

// A text filled with blanks to n characters, as a character*n field prints.
inline std::string pad(const std::string& s, std::size_t n) { return s + std::string(n - s.size(), ' '); }

// The console lines of a file prompt that opens `name`: the question, then
// the name in the 99-character field the prompt echoes it in.
inline std::string file_prompt(const std::string& what, const std::string& name) {
    return " enter name of " + what + "\n about to open: " + pad(name, 99) + "\n";
}

// The position code of cell (i, j): 100 j + i.
inline std::string code_of(int i, int j) { return std::to_string(100 * j + i); }

}  // namespace testsupport
