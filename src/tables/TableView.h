#pragma once
// The result of a query: an ordered list of record numbers of one table cache. Positions
// outside the view read as the type's default and write nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TableCache;

class TableView {
public:
    TableView(std::shared_ptr<TableCache> table, std::vector<int32_t> entries);

    static std::unique_ptr<TableView> queryInt(const std::shared_ptr<TableCache>& table, int32_t column,
                                               int32_t value);
    static std::unique_ptr<TableView> queryString(const std::shared_ptr<TableCache>& table, int32_t column,
                                                  const std::string& value);
    std::unique_ptr<TableView> queryInt(int32_t column, int32_t value) const;
    std::unique_ptr<TableView> queryString(int32_t column, const std::string& value) const;

    int32_t entryCount() const { return int32_t(entries_.size()); }
    bool validPosition(int32_t position) const { return position >= 0 && position < entryCount(); }
    // The table record number at a position, -1 outside the view.
    int32_t entry(int32_t position) const { return validPosition(position) ? entries_[size_t(position)] : -1; }
    const std::vector<int32_t>& entries() const { return entries_; }

    // Readers store the type's default outside the view or for a column without values, and
    // then give false; writers outside change nothing.
    bool getString(int32_t column, int32_t position, std::string& out) const;
    bool getBool(int32_t column, int32_t position, bool& out) const;
    bool getFloat(int32_t column, int32_t position, float& out) const;
    bool getLong(int32_t column, int32_t position, int32_t& out) const;
    bool setString(int32_t column, int32_t position, const std::string& value);
    bool setBool(int32_t column, int32_t position, bool value);
    bool setFloat(int32_t column, int32_t position, float value);
    bool setDouble(int32_t column, int32_t position, double value);
    bool setInt(int32_t column, int32_t position, int32_t value);
    bool setLong(int32_t column, int32_t position, int32_t value);

    bool deleteEntry(int32_t position);
    int32_t columnIndex(const std::string& columnName) const;
    void markModified(bool flag);

    TableCache& table() const { return *table_; }
    const std::shared_ptr<TableCache>& tablePtr() const { return table_; }

private:
    std::shared_ptr<TableCache> table_;  // kept alive while the view exists
    std::vector<int32_t> entries_;
};
