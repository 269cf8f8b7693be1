#pragma once
// The in-memory copy of one opened library table: the columns the caller asked for, each
// with a typed value array holding one value per record, the record count and a modified
// mark. Record numbers outside 0..count-1 are refused.
#include <cstdint>
#include <string>
#include <vector>

#include "tables/CachedColumn.h"

class Table;
class TablesDBAPI;

class TableCache {
public:
    TableCache(std::string name, std::string group, TablesDBAPI& api);

    int32_t addColumn(const std::string& columnName);
    int32_t loadRecords();
    int32_t addRecord();
    bool deleteRecord(int32_t record);
    // appendRecords: every cached record becomes a new library record; otherwise each one
    // is written over the library record it came from and the library table keeps exactly
    // the cached records, in cache order. False when the library refused a value (every
    // record is still handed over).
    bool writeBack(bool appendRecords);

    int32_t columnIndex(const std::string& columnName) const;
    CachedColumn* column(int32_t number);
    const CachedColumn* column(int32_t number) const;
    int32_t columnCount() const { return int32_t(columns_.size()); }
    bool validRecord(int32_t record) const { return record >= 0 && record < count_; }

    int32_t count() const { return count_; }
    const std::string& name() const { return name_; }
    const std::string& group() const { return group_; }
    bool modified() const { return modified_; }
    void setModified(bool flag) { modified_ = flag; }
    Table* libraryTable() const { return table_; }

private:
    std::vector<CachedColumn> columns_;
    bool modified_ = false;
    std::string name_;
    Table* table_ = nullptr;
    int32_t count_ = 0;
    std::string group_;
    TablesDBAPI& api_;
    bool loaded_ = false;
    // The library record position each cached record came from (-1: none), so a save can
    // keep the values of the columns that were not cached.
    std::vector<int32_t> origins_;
};
