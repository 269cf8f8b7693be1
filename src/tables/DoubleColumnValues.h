/*
 * Stores a column's values as doubles and reports the double kind.
 */
#pragma once
#include "tables/NumericColumnValues.h"

class DoubleColumnValues final : public NumericColumnValues<double, kKindDouble> {};
