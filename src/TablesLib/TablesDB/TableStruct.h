#pragma once
// A table's column list and key.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TablesLib/TablesDB/ColumnProp.h"
#include "TablesLib/TablesDB/TablesMessage.h"
#include "platform/crt.h"

class FileInterface;

class TableStruct {
public:
    int columnCount() const { return int(columns.size()); }

    // Reads the "Column%dProp" lines and the "Key" line the reader stands on. With keepUnchanged
    // (a list read again and again that nothing else changes), a column whose line is the one it
    // was last parsed from without a fault is kept as it is.
    void load(FileInterface& reader, bool keepUnchanged = false);
    void save(FileInterface& writer) const;

    std::string keyText() const;
    void parseKey(std::string_view text);

    // Without regard to case. Logs a warning and throws CLBall when there is none.
    int getColumnNumber(const std::string& columnName) const;
    // The same lookup without a report: -1 when missing.
    int findColumn(std::string_view columnName) const;
    // True when no two columns share a name (any letter case): each is then found as itself.
    bool uniqueNames() const;
    // getColumnNumber's answer and log, with -1 for a missing column instead of the throw.
    int columnNumberOrLog(const std::string& columnName) const;
    // The warning of a failed lookup by name, for a caller that found the column missing itself.
    CLTablesMessageHandler logMissingColumn(const std::string& columnName) const;

    bool checkAll();

    std::string name;  // the table's name, for messages
    std::vector<ColumnProp> columns;
    std::vector<int> key;

private:
    // Columns by name, any letter case: a table's columns are looked up by name for every
    // column a reader asks for. Rebuilt whenever the list's length is not the one indexed.
    mutable std::unordered_map<std::string, int, plat::crt::NoCaseHash, plat::crt::NoCaseEqual> byName_;
    mutable size_t indexed_ = 0;
    // With keepUnchanged: the line each column was parsed from, "" when that parse failed.
    std::vector<std::string> parsedFrom_;
};
