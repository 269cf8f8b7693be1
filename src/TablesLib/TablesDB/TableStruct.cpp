#include "TablesLib/TablesDB/TableStruct.h"

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/FileInterface.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "platform/crt.h"

namespace {
constexpr const char* kTablesModule = "TableStruct.cpp";
}

void TableStruct::load(FileInterface& reader) {
    columns.clear();
    indexed_ = 0;
    for (int n = 0;; ++n) {
        std::string text = reader.readValue(tdb::numberedKey("Column", n, 1, "Prop"));
        if (text.empty()) break;
        ColumnProp column;
        column.parse(text);
        columns.push_back(std::move(column));
    }
    if (columns.empty()) TABLES_LOG(kTablesWarning, "Table \"" + name + "\" has no columns.");
    parseKey(reader.readValue("Key"));
}

void TableStruct::save(FileInterface& writer) const {
    for (size_t n = 0; n < columns.size(); ++n)
        writer.writeValue(tdb::numberedKey("Column", int(n), 1, "Prop"), columns[n].format());
    writer.writeValue("Key", keyText());
}

std::string TableStruct::keyText() const {
    std::string out;
    for (int k : key) {
        out += std::to_string(k);
        out += '|';
    }
    return out;
}

void TableStruct::parseKey(const std::string& text) {
    key.clear();
    for (std::string_view piece : tdb::splitTokens(text, '|')) {
        std::string p(piece);
        int number = plat::crt::parseInt(p.c_str());
        if (number < 0 || number >= columnCount()) {
            TABLES_LOG(kTablesWarning,
                       "Wrong key \"" + p + "\" from KeyString \"" + text + "\" at table \"" + name + "\"");
            continue;
        }
        key.push_back(number);
    }
    if (key.empty()) key.push_back(0);
}

int TableStruct::findColumn(const std::string& columnName) const {
    if (indexed_ != columns.size()) {
        byName_.clear();
        // The first of equal names wins, as a walk of the list would find it.
        for (size_t i = 0; i < columns.size(); ++i) byName_.emplace(columns[i].name, int(i));
        indexed_ = columns.size();
    }
    const auto it = byName_.find(std::string_view(columnName));
    return it == byName_.end() ? -1 : it->second;
}

int TableStruct::columnNumberOrLog(const std::string& columnName) const {
    int n = findColumn(columnName);
    if (n < 0)
        TABLES_LOG(kTablesWarning, "columnNumber by string not found: \"" + columnName + "\" at table \"" + name + "\"");
    return n;
}

int TableStruct::getColumnNumber(const std::string& columnName) const {
    int n = findColumn(columnName);
    if (n >= 0) return n;
    throw CLBall(TABLES_LOG(kTablesWarning,
                            "columnNumber by string not found: \"" + columnName + "\" at table \"" + name + "\""));
}

bool TableStruct::checkAll() {
    for (ColumnProp& column : columns)
        if (!column.check(name)) return false;
    return true;
}
