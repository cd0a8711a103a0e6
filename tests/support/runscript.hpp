// The run script of one domain as a record per field, for whole runs of the
// model in tests.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// The run script of one domain, one field per record (A1 .. H2 = 41
// records), then the records of the first domain step when coupled. The
// defaults: a quiet, uncoupled new run from -1000 to 0 in long steps of 100
// years on a flat 10 x 10 grid of 5-degree cells, a restart dump after every
// long step, no summary.
struct Script {
    std::string a1 = "1 0 0 0", a2 = "0 0 0 0 0", a3 = "0 0", a4 = "0", a5 = "0", a6 = "0", a7 = "0", a8 = "0",
                a9 = "0", a10 = "-1";
    std::string b1 = "1.0", b2 = "1.0 0.0", b3 = "5.0", b4 = "3000.0", b5 = "0 0.8 0.7 0.6", b6 = "'test run'";
    std::string c1 = "skipped C1", c2 = "5.0 0.3", c3 = "parms.txt", c4 = "1";
    std::string d1 = "1.0 100.0", d2 = "2", d3 = "0", d4 = "'topo.dat'", d5 = "'prec.dat'", d6 = "0", d7 = "0",
                d8 = "-1000.0 0.0 1", d9 = "100", d10 = "100", d11 = "0.001", d12 = "0.5",
                d13 = "0.0 50.0 0.0 50.0", d14 = "5.0 5.0", d15 = "tsteps.txt", d16 = "1";
    std::string e1 = "0.05", f1 = "skipped F1", g1 = "skipped G1", h1 = "skipped H1", h2 = "skipped H2";
    std::vector<std::string> tail;  // records after H2

    std::vector<const std::string*> records() const {
        return {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &b1, &b2, &b3, &b4, &b5, &b6, &c1, &c2, &c3, &c4,
                &d1, &d2, &d3, &d4, &d5, &d6, &d7, &d8, &d9, &d10, &d11, &d12, &d13, &d14, &d15, &d16,
                &e1, &f1, &g1, &h1, &h2};
    }
    std::string text() const {
        std::string s;
        for (const auto* r : records()) s += *r + "\n";
        for (const auto& r : tail) s += r + "\n";
        return s;
    }
};

}  // namespace testsupport
