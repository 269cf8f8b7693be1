/*
 * Stores a column's values as 32-bit integers under the int kind.
 */
#pragma once
#include "tables/NumericColumnValues.h"

class IntColumnValues final : public NumericColumnValues<int32_t, kKindInt> {};
