/*
 * Stores a column's values as floats, so doubles written here are narrowed.
 */
#pragma once
#include "tables/NumericColumnValues.h"

class FloatColumnValues final : public NumericColumnValues<float, kKindFloat> {};
