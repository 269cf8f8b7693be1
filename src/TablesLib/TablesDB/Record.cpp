/*
 * Holds one table row as a text per column and converts it to and from the "|"-joined record text
 * of the files and the typed memory of a caller. Construction fills the row with column defaults
 * and parse overwrites the values the file supplies, so a column the file lacks keeps its default.
 * Values are matched to columns by position, and the record keeps a plain pointer to its table's
 * column list, which must outlive it. Refused input is logged and reported by false, except in
 * parse, which throws.
 */
#include "TablesLib/TablesDB/Record.h"
#include "TablesLib/TablesDB/FileInterface.h"

#include <cstdint>
#include <cstring>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/TableStruct.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "platform/crt.h"

namespace {
constexpr const char* kTablesModule = "Record.cpp";
}

Record::Record(const TableStruct& tableStruct) : tableStruct_(&tableStruct) {
    values.reserve(tableStruct.columns.size());
    for (const ColumnProp& column : tableStruct.columns) values.push_back(column.defaultValue);
}

// Not const, because a default put in for an empty value stays in the record. With values "5" and
// "" and a second default of "0", the text is "5|0" and the second value is "0" afterwards.
std::string Record::toString() {
    std::string out;
    const std::vector<ColumnProp>& columns = tableStruct_->columns;
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (values[i].empty()) values[i] = columns[i].defaultValue;
        if (i > 0) out += '|';
        out += values[i];
    }
    return out;
}

// Matches columns by name, so their order may differ between file and table. File columns A, B, C
// against current columns C, A give the map 1, -1, 0, and the token of B is dropped.
void Record::parse(const TableStruct& fileStruct, const std::string& text) {
    std::vector<int> columnMap;
    columnMap.reserve(fileStruct.columns.size());
    for (const ColumnProp& column : fileStruct.columns) columnMap.push_back(tableStruct_->findColumn(column.name));
    parse(fileStruct, columnMap, text);
}

void Record::parse(const TableStruct& fileStruct, const std::vector<int>& columnMap, const std::string& text) {
    const std::string& tableName = tableStruct_->name;
    thread_local std::vector<std::string_view> pieces;  // a load parses record after record
    tdb::splitTokens(text, '|', pieces);
    for (size_t n = 0; n < pieces.size(); ++n) {
        // The tokens before the surplus one are already stored when this throws, so a caller that
        // catches it, as Table::loadRecords does, is left with a partly filled record. Too few
        // tokens are no error: the remaining values stay as they were.
        if (n >= fileStruct.columns.size() || n >= columnMap.size())
            throw CLBall(TABLES_LOG(kTablesError,
                                    "too many tokens at record " + text + " for table \"" + tableName + "\""));
        int current = columnMap[n];
        if (current < 0 || current >= int(values.size())) {
            const std::string& columnName = fileStruct.columns[n].name;
            // Called just for the warning it logs about a missing column. Its throw is swallowed
            // because a removed column costs its own token, not the record.
            try {
                tableStruct_->getColumnNumber(columnName);
            } catch (const CLBall&) {
            }
            TABLES_LOG(kTablesWarning, tdb::join({"Column \"", columnName, "\" removed for table \"", tableName, "\""}));
            continue;
        }
        values[size_t(current)].assign(pieces[n]);
    }
}

// Compares the key columns as exact text, so "1" and "01" differ. A negative key index counts as
// column 0, and a column that either record lacks is skipped instead of counting as a difference.
bool Record::equalKey(const Record& other) const {
    for (int k : tableStruct_->key) {
        size_t c = k < 0 ? 0 : size_t(k);
        if (c >= values.size() || c >= other.values.size()) continue;
        if (values[c] != other.values[c]) return false;
    }
    return true;
}

// False means that something was repaired, not that the record is unusable: each rejected value
// has already been replaced by its column default.
bool Record::checkValues() {
    const std::vector<ColumnProp>& columns = tableStruct_->columns;
    bool repaired = false;
    for (size_t i = 0; i < columns.size() && i < values.size(); ++i) {
        if (!columns[i].validateValue(values[i], tableStruct_->name)) {
            values[i] = columns[i].defaultValue;
            repaired = true;
        }
    }
    if (!repaired) return true;
    // Built after the repair, so the logged record shows the defaults and not the texts they
    // replaced.
    TABLES_LOG(kTablesPlain,
               "Error at table \"" + tableStruct_->name + "\": Checking value record \"" + toString() + "\".");
    return false;
}

// The value is built and checked in a local text and stored in the last step, so each refusal
// leaves the record as it was. What location points to must match outputType: a terminated string,
// a float, an int32_t or an int8_t.
bool Record::setFieldData(int column, int outputType, const void* location) {
    const std::string& tableName = tableStruct_->name;
    if (column < 0 || column >= int(values.size())) {
        TABLES_LOG(kTablesError, "Invalid ColumnNumber (" + std::to_string(column) +
                                     ") - can't setFieldData (NumOfColumns: " + std::to_string(values.size()) + ")");
        return false;
    }
    if (!location) {
        TABLES_LOG(kTablesError, "No value - can't setFieldData for table \"" + tableName + "\"");
        return false;
    }
    std::string text;
    switch (outputType) {
    case kOutputString:
        text = static_cast<const char*>(location);
        // The file format has no escape: a separator or a line end inside a value would
        // shift or cut the record when the file is read again.
        if (text.find_first_of("|\r\n") != std::string::npos) {
            TABLES_LOG(kTablesError, "Invalid string value - can't setFieldData for table \"" + tableName +
                                         "\": the value holds \"|\" or a line end");
            return false;
        }
        break;
    case kOutputFloat: {
        float f;
        // Copied bytewise, so the caller's address needs no particular alignment.
        std::memcpy(&f, location, sizeof f);
        text = plat::crt::format("%f", double(f));
        break;
    }
    case kOutputInt: {
        int32_t i;
        std::memcpy(&i, location, sizeof i);
        text = std::to_string(i);
        break;
    }
    case kOutputFlag: {
        int8_t b;
        std::memcpy(&b, location, sizeof b);
        text = std::to_string(int(b));
        break;
    }
    default:
        TABLES_LOG(kTablesError, "Invalid output type - can't setFieldData for table \"" + tableName + "\"");
        return false;
    }
    // A record longer than a line of the file would be cut when read back, losing the rest of
    // its table; refuse the value instead. The key "RecordNNNNN=" and the line feed count too.
    size_t line = 12 + 1 + text.size();
    // Each other value adds its length and one separator. Setting 5 characters beside values of 10
    // and 20 gives 13 + 5 + 11 + 21 = 50; a sum equal to kMaxLine is still accepted.
    for (size_t i = 0; i < values.size(); ++i)
        if (i != size_t(column)) line += values[i].size() + 1;
    if (line > FileInterface::kMaxLine) {
        TABLES_LOG(kTablesError, "Value too long - can't setFieldData for table \"" + tableName +
                                     "\": the record would not fit one line of the file");
        return false;
    }
    values[size_t(column)] = std::move(text);
    return true;
}

bool Record::getRecordData(int column, int outputType, void* location) const {
    const std::vector<ColumnProp>& columns = tableStruct_->columns;
    // Checked against both lists, since the column list can change length after the record was
    // made and both are indexed below.
    if (column < 0 || column >= int(columns.size()) || column >= int(values.size())) {
        TABLES_LOG(kTablesError, "Invalid ColumnNumber (" + std::to_string(column) +
                                     ") - can't getRecordData (NumOfColumns: " + std::to_string(columns.size()) + ")");
        return false;
    }
    if (outputType < 0 || outputType > kOutputRecordPos) {
        TABLES_LOG(kTablesError, "Invalid output type - can't getRecordData");
        return false;
    }
    if (!columns[size_t(column)].convertDataByOutputItem(values[size_t(column)], outputType, location)) {
        TABLES_LOG(kTablesError, "Error at convertDataByOutputItem - can't getRecordData");
        return false;
    }
    return true;
}
