/*
 * Keeps a table's ordered columns and its key, which is a list of positions in that order, and
 * reads and writes them as numbered lines followed by the key line. Lookups by name go through an
 * index built on first use and judged stale by the column count alone. The const lookups may
 * therefore write to the index, so two threads must not make them on one object at the same time.
 */
#include "TablesLib/TablesDB/TableStruct.h"

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/FileInterface.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "platform/crt.h"

namespace {
constexpr const char* kTablesModule = "TableStruct.cpp";
}

void TableStruct::load(FileInterface& reader, bool keepUnchanged) {
    // A new list of the same length would look already indexed, so the old index has to be dropped
    // here.
    byName_.clear();
    indexed_ = 0;
    if (!keepUnchanged) parsedFrom_.clear();
    // The columns read before are parsed over in place: a list read again (a mission file at
    // every load) keeps its storage.
    size_t n = 0;
    tdb::KeyBuffer key;
    for (;; ++n) {
        // The reader gives "" and stays put when the key differs, so numbering must have no gap:
        // after Column0Prop and Column1Prop, a Column3Prop is not read.
        std::string_view text = reader.readValueView(tdb::numberedKey(key, "Column", int(n), 1, "Prop"));
        if (text.empty()) break;
        if (n == columns.size()) columns.emplace_back();
        if (!keepUnchanged) {
            columns[n].parse(text);
            continue;
        }
        // A clean parse reports nothing, so keeping its result is the same as parsing again.
        if (n == parsedFrom_.size()) parsedFrom_.emplace_back();
        // An empty entry marks a failed parse, so a faulty line is parsed, and its fault reported,
        // at each load.
        if (!parsedFrom_[n].empty() && parsedFrom_[n] == text) continue;
        if (columns[n].parse(text)) parsedFrom_[n].assign(text);
        else parsedFrom_[n].clear();
    }
    // Cuts columns left from a longer earlier list, and must come before the key, whose numbers
    // are checked against this count.
    columns.resize(n);
    if (keepUnchanged) parsedFrom_.resize(n);
    if (columns.empty()) TABLES_LOG(kTablesWarning, "Table \"" + name + "\" has no columns.");
    parseKey(reader.readValueView("Key"));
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

// With three columns, "0|5|2" gives the key 0, 2 and a warning for 5. The key is never left empty:
// column 0 stands in, even when the table has no columns, so users of the key still check its
// range.
void TableStruct::parseKey(std::string_view text) {
    key.clear();
    thread_local std::vector<std::string_view> pieces;
    tdb::splitTokens(text, '|', pieces);
    for (std::string_view piece : pieces) {
        // A view has no terminator of its own, and parseInt is handed a C string.
        std::string p(piece);
        int number = plat::crt::parseInt(p.c_str());
        if (number < 0 || number >= columnCount()) {
            TABLES_LOG(kTablesWarning, "Wrong key \"" + p + "\" from KeyString \"" + std::string(text) + "\" at table \"" +
                                           name + "\"");
            continue;
        }
        key.push_back(number);
    }
    if (key.empty()) key.push_back(0);
}

int TableStruct::findColumn(std::string_view columnName) const {
    if (indexed_ != columns.size()) {
        byName_.clear();
        // The first of equal names wins, as a walk of the list would find it.
        for (size_t i = 0; i < columns.size(); ++i) byName_.emplace(columns[i].name, int(i));
        indexed_ = columns.size();
    }
    const auto it = byName_.find(columnName);
    return it == byName_.end() ? -1 : it->second;
}

bool TableStruct::uniqueNames() const {
    if (columns.empty()) return true;
    findColumn(columns[0].name);  // brings the index up to date
    // Equal names share one index entry: "Id", "ID" and "Name" make two entries for three columns.
    return byName_.size() == columns.size();
}

CLTablesMessageHandler TableStruct::logMissingColumn(const std::string& columnName) const {
    return TABLES_LOG(kTablesWarning, tdb::join({"columnNumber by string not found: \"", columnName, "\" at table \"", name, "\""}));
}

int TableStruct::columnNumberOrLog(const std::string& columnName) const {
    int n = findColumn(columnName);
    if (n < 0) logMissingColumn(columnName);
    return n;
}

int TableStruct::getColumnNumber(const std::string& columnName) const {
    int n = findColumn(columnName);
    if (n >= 0) return n;
    throw CLBall(logMissingColumn(columnName));
}

// Stops at the first column that fails, leaving the later ones unchecked.
bool TableStruct::checkAll() {
    for (ColumnProp& column : columns)
        if (!column.check(name)) return false;
    return true;
}
