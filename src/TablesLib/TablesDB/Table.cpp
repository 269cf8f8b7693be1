#include "TablesLib/TablesDB/Table.h"

#include <string_view>
#include <unordered_set>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/FileInterface.h"
#include "TablesLib/TablesDB/TablesText.h"

namespace {
constexpr const char* kTablesModule = "Table.cpp";

// Key values joined with their lengths, so no value text can imitate another tuple.
std::string keyTuple(const Record& record, const std::vector<int>& key) {
    std::string out;
    for (int k : key) {
        size_t c = k < 0 ? 0 : size_t(k);
        if (c >= record.values.size()) continue;
        out += std::to_string(record.values[c].size());
        out += ':';
        out += record.values[c];
    }
    return out;
}
}  // namespace

Table::Table(std::string tableName) : name(std::move(tableName)) { tableStruct.name = name; }

Table::~Table() = default;

void Table::releaseRecords() { records.clear(); }

Record& Table::addRecord() {
    records.push_back(std::make_unique<Record>(tableStruct));
    return *records.back();
}

void Table::markAllRecords() {
    for (auto& r : records) r->mark = true;
}

int Table::countMarkedRecords() const {
    int n = 0;
    for (const auto& r : records)
        if (r->mark) ++n;
    return n;
}

Record* Table::record(int position) const {
    if (position < 0 || position >= int(records.size())) return nullptr;
    return records[size_t(position)].get();
}

Record* Table::findRecord(int column, const std::string& text) const {
    if (column < 0 || column >= tableStruct.columnCount()) return nullptr;
    for (const auto& r : records)
        if (size_t(column) < r->values.size() && r->values[size_t(column)] == text) return r.get();
    return nullptr;
}

int Table::findRecordIndexByKey(const std::string& text) const {
    std::vector<std::string_view> pieces = tdb::splitTokens(text, '|');
    std::string_view first = pieces.empty() ? std::string_view() : pieces[0];
    const std::vector<int>& key = tableStruct.key;
    for (size_t i = 0; i < key.size(); ++i) {
        std::string_view piece = i < pieces.size() ? pieces[i] : first;
        size_t c = key[i] < 0 ? 0 : size_t(key[i]);
        for (size_t r = 0; r < records.size(); ++r)
            if (c < records[r]->values.size() && records[r]->values[c] == piece) return int(r);
    }
    return -1;
}

bool Table::checkRecords() {
    bool result = true;
    // Most keys are one column: its values themselves, which stay put while the records are
    // checked, tell duplicates without a joined copy of each.
    const std::vector<int>& key = tableStruct.key;
    const bool oneColumn = key.size() == 1 && key[0] >= 0;
    std::unordered_set<std::string_view> seenValues;
    std::unordered_set<std::string> seen;
    if (oneColumn) seenValues.reserve(records.size());
    else seen.reserve(records.size());
    for (auto& r : records) {
        if (!r->checkValues()) result = false;
        const size_t c = oneColumn ? size_t(key[0]) : 0;
        const bool fresh = oneColumn && c < r->values.size() ? seenValues.insert(r->values[c]).second
                                                             : seen.insert(keyTuple(*r, key)).second;
        if (!fresh) {
            TABLES_LOG(kTablesWarning, "Duplicate record \"" + r->toString() + "\" at table \"" + name + "\" !");
            result = false;
        }
    }
    return result;
}

void Table::loadStructure(FileInterface& reader) {
    uint64_t errorsBefore = TablesMessage::errorCount();
    group = reader.readValue("Group");
    if (group.empty() || group[0] == '<') {
        TABLES_LOG(kTablesError, "Table \"" + name + "\" has invalid group. Group changed to Admin.");
        group = "Admin";
    }
    tableStruct.name = name;
    tableStruct.load(reader);
    if (TablesMessage::errorCount() != errorsBefore)
        throw CLBall(TABLES_LOG(kTablesError, "TableStruct loading error at table \"" + name + "\""));
}

void Table::loadRecords(const std::string& fileName, FileInterface& reader) {
    dataFileName = fileName;
    reader.readValueView("Group");
    // The file's column map is needed only while its records are read: kept from table to table,
    // its storage serves the next table (a mission load reads dozens).
    thread_local std::vector<int> columnMap;
    thread_local std::vector<char> inFile;
    TableStruct& fileStruct = fileStruct_;
    fileStruct.name = name;
    uint64_t errorsBefore = TablesMessage::errorCount();
    fileStruct.load(reader, true);
    if (TablesMessage::errorCount() != errorsBefore)
        throw CLBall(TABLES_LOG(kTablesError, "Old TableStruct loading error at table \"" + name + "\""));

    // A mission file leaves out most of its tables' columns and is read at every load: a column
    // on one side only is logged without the throw of a failed lookup. Both sides are matched
    // through the table's own index, so none is built for the file's list.
    columnMap.clear();
    for (const ColumnProp& column : fileStruct.columns) columnMap.push_back(tableStruct.findColumn(column.name));
    inFile.assign(tableStruct.columns.size(), 0);
    for (int number : columnMap)
        if (number >= 0) inFile[size_t(number)] = 1;
    const bool unique = tableStruct.uniqueNames();
    for (size_t i = 0; i < tableStruct.columns.size(); ++i) {
        const ColumnProp& column = tableStruct.columns[i];
        // A name the list holds twice is found as its first column.
        const int number = unique ? int(i) : tableStruct.findColumn(column.name);
        if (number >= 0 && inFile[size_t(number)]) continue;
        fileStruct.logMissingColumn(column.name);
        TABLES_LOG(kTablesWarning, tdb::join({"Addition column \"", column.name, "\" for table \"", name, "\"."}));
    }
    for (size_t n = 0; n < fileStruct.columns.size(); ++n) {
        if (columnMap[n] >= 0) continue;
        tableStruct.logMissingColumn(fileStruct.columns[n].name);
        TABLES_LOG(kTablesWarning, tdb::join({"Deletion column \"", fileStruct.columns[n].name, "\" for table \"", name, "\"."}));
    }

    // Every record line up to the next section is kept in file order, so a blank line or a
    // numbering gap loses nothing; such lines are noted. A line that is no record fails the
    // load: saving over it would drop it unseen.
    const std::string& file = reader.fileName();
    std::string text;  // each record's text, in one buffer for the whole table
    tdb::KeyBuffer keyBuffer;
    for (int n = 0; !reader.atSectionEnd(); reader.readLine()) {
        const std::string& line = reader.currentLine();
        const std::string number = std::to_string(reader.lineNumber());
        if (line.empty()) {
            TABLES_LOG(kTablesPlain,
                       tdb::join({"File \"", file, "\" line ", number, ": blank line in table \"", name, "\" skipped"}));
            continue;
        }
        const size_t eq = line.find('=');
        std::string_view key = std::string_view(line).substr(0, eq == std::string::npos ? 0 : eq);
        bool isRecord = eq != std::string::npos && key.size() > 6 && tdb::equalsNoCase(key.substr(0, 6), "Record");
        for (size_t i = 6; isRecord && i < key.size(); ++i)
            if (key[i] < '0' || key[i] > '9') isRecord = false;
        if (!isRecord) {
            TABLES_LOG(kTablesError, tdb::join({"File \"", file, "\" line ", number, ": not a record of table \"", name,
                                                "\": \"", std::string_view(line).substr(0, 80), "\""}));
            continue;
        }
        const std::string_view recordKey = key;
        const std::string_view expected = tdb::numberedKey(keyBuffer, "Record", n, 2);
        if (!tdb::equalsNoCase(recordKey, expected))
            TABLES_LOG(kTablesPlain, tdb::join({"File \"", file, "\" line ", number, ": \"", recordKey, "\" where \"",
                                               expected, "\" was next in table \"", name, "\"; kept as record ",
                                               std::to_string(n)}));
        ++n;
        text.assign(line, eq + 1);
        Record& record = addRecord();
        try {
            record.parse(fileStruct, columnMap, text);
        } catch (const CLBall&) {
            TABLES_LOG(kTablesError, tdb::join({"failed to analyze RecordKey \"", recordKey, "\" with string: \"", text, "\""}));
        }
    }
}

void Table::save(FileInterface& writer) {
    writer.writeValue("Group", group);
    tableStruct.save(writer);
    int n = 0;
    for (auto& r : records) writer.writeValue(tdb::numberedKey("Record", n++, 2), r->toString());
}

void Table::keepRecords(const std::vector<int>& positions) {
    std::vector<std::unique_ptr<Record>> kept;
    kept.reserve(positions.size());
    for (int p : positions) {
        if (p < 0 || p >= int(records.size()) || !records[size_t(p)]) continue;
        kept.push_back(std::move(records[size_t(p)]));
    }
    records = std::move(kept);
}
