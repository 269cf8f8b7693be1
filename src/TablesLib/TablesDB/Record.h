#pragma once
// One record: a text per column of its table's current column list.
#include <string>
#include <vector>

class TableStruct;

class Record {
public:
    explicit Record(const TableStruct& tableStruct);

    // The record text; empty values take the column default first.
    std::string toString();
    // Fills the record from a record text written under the file's column list. Throws
    // CLBall (after logging) when the text has more pieces than that list has columns.
    void parse(const TableStruct& fileStruct, const std::string& text);
    // The same with the file column -> current column map worked out once per table
    // (-1 for a column the current list lacks).
    void parse(const TableStruct& fileStruct, const std::vector<int>& columnMap, const std::string& text);

    bool equalKey(const Record& other) const;
    bool checkValues();

    bool setFieldData(int column, int outputType, const void* location);
    bool getRecordData(int column, int outputType, void* location) const;

    const TableStruct& tableStruct() const { return *tableStruct_; }

    bool mark = true;
    std::vector<std::string> values;

private:
    const TableStruct* tableStruct_;
};
