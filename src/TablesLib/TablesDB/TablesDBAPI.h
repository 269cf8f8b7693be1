#pragma once
// The tables library's interface to the rest of the program. It holds no state: every
// operation works on the one TablesDB, and no exception leaves it — a failure is logged and
// returned as false, null or -1. Tables and records handed out stay valid until their
// group's records are released or the tables are deleted; the caller never deletes them.
#include <functional>
#include <string>
#include <vector>

#include "TablesLib/TablesDB/ColumnProp.h"

class Table;
class Record;

class TablesDBAPI {
public:
    virtual ~TablesDBAPI();

    bool initFromFile(const char* fileName);
    bool loadData(const char* fileName, const char* onlyGroup = nullptr);
    // finish(file, text) may extend the text before the file is replaced (TablesDB::Finish).
    using Finish = std::function<void(const std::string& fileName, std::string& text)>;
    bool saveFileByGroup(const char* group, const Finish& finish = {});
    bool saveFile(const char* fileName, const char* group, const Finish& finish = {});
    void releaseGroup(const char* group);
    bool reloadGroup(const char* group);

    Table* findTable(const char* tableName);
    void markAllRecords(Table* table);
    int countMarkedRecords(Table* table);
    Record* addRecord(Table* table);
    Record* getRecord(Table* table, int position);

    // location: a NUL-terminated text for output type 0, else a value of the output type.
    bool setRecordData(Record* record, const char* columnName, int outputType, const void* location);
    // location: 2001 characters for output type 0, 4 bytes for 2, 3 and 5, 1 byte for 4.
    bool getRecordData(Record* record, int column, int outputType, void* location);

    int getColumnType(const char* tableName, const char* columnName);
    int getColumnNumber(const char* tableName, const char* columnName);
    // The same of a table already found (null: the failure above).
    int getColumnType(Table* table, const char* columnName);
    int getColumnNumber(Table* table, const char* columnName);
    // The table's column count; 0 for none.
    int columnCount(Table* table);
    // The number of the column without a report: -1 when the table (or the column) is missing.
    int findColumn(Table* table, const char* columnName);
    // The output type of the column at that number (as getColumnType); -1 for a bad one.
    int getColumnType(Table* table, int column);

    // Used by the access layer so that a save rebuilds only the tables it holds and keeps
    // exactly the records it holds.
    void releaseRecords(Table* table);
    void keepRecords(Table* table, const std::vector<int>& positions);
};
