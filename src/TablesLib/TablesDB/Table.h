#pragma once
// One table of the database: group, column list and records.
#include <memory>
#include <string>
#include <vector>

#include "TablesLib/TablesDB/Record.h"
#include "TablesLib/TablesDB/TableStruct.h"

class FileInterface;

class Table {
public:
    explicit Table(std::string tableName);
    virtual ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void releaseRecords();
    Record& addRecord();
    void markAllRecords();
    int countMarkedRecords() const;
    int recordCount() const { return int(records.size()); }
    Record* record(int position) const;

    Record* findRecord(int column, const std::string& text) const;
    int findRecordIndexByKey(const std::string& text) const;
    bool checkRecords();

    void loadStructure(FileInterface& reader);
    void loadRecords(const std::string& fileName, FileInterface& reader);
    void save(FileInterface& writer);

    // Keeps exactly the records at these positions, in this order; positions outside the
    // list or given twice are skipped.
    void keepRecords(const std::vector<int>& positions);

    std::string dataFileName;
    std::string name;
    std::string group;
    TableStruct tableStruct;
    std::vector<std::unique_ptr<Record>> records;

private:
    // The column list of the data file last read: a mission file is read at every load, and
    // only the lines that changed since are parsed again.
    TableStruct fileStruct_;
};
