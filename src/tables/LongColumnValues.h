/*
 * Stores long-kind values in 32 bits, the same stored type as int columns.
 */
#pragma once
#include "tables/NumericColumnValues.h"

class LongColumnValues final : public NumericColumnValues<int32_t, kKindLong> {};
