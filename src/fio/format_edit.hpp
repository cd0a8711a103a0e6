// Editing of single values into text fields and back, as gfortran does it:
// the output editors append exactly one field to a record, the input
// converters turn the characters of one field into a value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fio::edit {

// Iw.m (m < 0 when not given).
void put_int(std::string& out, std::int32_t v, int w, int m);
// Fw.d.
void put_fixed(std::string& out, double x, int w, int d);
// Ew.d and Ew.dEe (e < 0 when not given).
void put_exp(std::string& out, double x, int w, int d, int e);
// Gw.d and Gw.dEe (e < 0 when not given).
void put_general(std::string& out, double x, int w, int d, int e);
// A and Aw (w < 0: the text in its own length).
void put_text(std::string& out, std::string_view s, int w);

// List-directed fields, without the separator before them.
void put_list_int(std::string& out, std::int32_t v);
void put_list_real(std::string& out, double x);

enum class ReadStatus { Ok, Bad, Overflow };

// An Iw field (blanks ignored, an empty field is 0).
ReadStatus get_int(std::string_view field, std::int32_t& v);
// An Fw.d (or Ew.d, Gw.d) field: blanks ignored, an empty field is 0, a
// value without a decimal point takes its last d digits as the fraction,
// an E, D or Q exponent or a signed exponent scales it; Inf, Infinity and
// NaN are accepted.
ReadStatus get_real(std::string_view field, int d, double& v);

}  // namespace fio::edit
