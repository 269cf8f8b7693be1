/*
 * Declares the column kind that keeps true or false as one byte per record and answers in every
 * type the base interface offers.
 */
#pragma once
#include <vector>

#include "tables/ColumnValues.h"

class BoolColumnValues final : public ColumnValues {
public:
    bool getString(int32_t index, std::string& out) const override;
    bool getBool(int32_t index, bool& out) const override;
    bool getFloat(int32_t index, float& out) const override;
    bool getDouble(int32_t index, double& out) const override;
    bool getInt(int32_t index, int32_t& out) const override;
    bool getLong(int32_t index, int32_t& out) const override;
    bool setString(int32_t index, const std::string& value) override;
    bool setBool(int32_t index, bool value) override;
    bool setFloat(int32_t index, float value) override;
    bool setDouble(int32_t index, double value) override;
    bool setInt(int32_t index, int32_t value) override;
    bool setLong(int32_t index, int32_t value) override;
    int32_t append() override;
    // A negative count becomes 0; cast directly to size_t it would be a huge request.
    void reserve(int32_t n) override { v_.reserve(size_t(n > 0 ? n : 0)); }
    bool remove(int32_t index) override;
    int32_t count() const override { return int32_t(v_.size()); }
    int32_t kind() const override { return kKindBool; }

private:
    // The one write path of the setters: it checks the index and stores the byte unchanged, so
    // callers pass 0 or 1.
    bool set(int32_t index, uint8_t value);
    std::vector<uint8_t> v_;  // 0 false, anything else true
};
