/*
 * Chooses the value array for a column and holds the conversions the kinds share. A library type
 * goes through columnKindOfType to a kind, and create turns that kind into an empty array.
 */
#include "tables/ColumnValues.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "platform/crt.h"
#include "tables/BoolColumnValues.h"
#include "tables/DoubleColumnValues.h"
#include "tables/FloatColumnValues.h"
#include "tables/IntColumnValues.h"
#include "tables/LongColumnValues.h"
#include "tables/StringColumnValues.h"

// Types 1 and 3 both become int, and a reference (5) is kept as a string. No type leads to the
// double or long kind.
int32_t columnKindOfType(int32_t libraryType) {
    switch (libraryType) {
    case 0: return kKindString;
    case 1: return kKindInt;
    case 2: return kKindFloat;
    case 3: return kKindInt;
    case 4: return kKindBool;
    case 5: return kKindString;
    default: return kKindNone;
    }
}

ColumnValues::~ColumnValues() = default;

std::unique_ptr<ColumnValues> ColumnValues::create(int32_t kind) {
    switch (kind) {
    case kKindInt: return std::make_unique<IntColumnValues>();
    case kKindString: return std::make_unique<StringColumnValues>();
    case kKindDouble: return std::make_unique<DoubleColumnValues>();
    case kKindFloat: return std::make_unique<FloatColumnValues>();
    case kKindLong: return std::make_unique<LongColumnValues>();
    case kKindBool: return std::make_unique<BoolColumnValues>();
    default: return nullptr;
    }
}

std::string ColumnValues::intToText(int32_t value) { return std::to_string(value); }

int32_t ColumnValues::textToInt(const std::string& text) { return plat::crt::parseInt(text.c_str()); }

double ColumnValues::textToFloating(const std::string& text) { return plat::crt::parseDouble(text.c_str()); }

std::string ColumnValues::floatToText(float value) { return plat::crt::gcvt(double(value), 8); }

// Five significant digits: 123.456 is rounded to 123.46.
std::string ColumnValues::doubleToText(double value) { return plat::crt::gcvt(value, 5); }

int32_t ColumnValues::truncate(double value) {
    // NaN fails every comparison, so it is caught first. The bounds come before the cast because
    // converting an out-of-range double is undefined; -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

float ColumnValues::narrow(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    // 1e39 exceeds the largest float and becomes infinity; the cast is reached only by values in
    // range.
    if (value > double(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (value < -double(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return float(value);
}
