/*
 * Owns the tables and moves them between a structure file, data files and memory. initFromFile
 * must come first, as it creates the tables and their column lists; loadData then ties tables to a
 * data file and reads their records, and saveFile writes tables back. Each table's dataFileName
 * links these steps: it selects what a load fills, what reloadGroup reads again and where
 * saveFileByGroup writes.
 */
#include "TablesLib/TablesDB/TablesDB.h"

#include <algorithm>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/FileInterface.h"
#include "TablesLib/TablesDB/TablesText.h"

namespace {
constexpr const char* kTablesModule = "TablesDB.cpp";
}

TablesDB& TablesDB::instance() {
    // Declared before the database so that the log is open when the database is constructed; both
    // initialisers run once, on the first call.
    static bool logOpened = (TablesMessage::ensureOpen(), true);
    static TablesDB db;
    (void)logOpened;
    return db;
}

TablesDB::~TablesDB() = default;

// Rebuilds the index when the table count has changed, even though the method is const. Sorting
// needs no rebuild, because it moves the owning pointers and not the tables they point to.
Table* TablesDB::lookupTable(const std::string& tableName) const {
    if (indexed_ != tablesList.size()) {
        byName_.clear();
        // The first of equal names wins, as a walk of the list would find it.
        for (const auto& t : tablesList) byName_.emplace(t->name, t.get());
        indexed_ = tablesList.size();
    }
    const auto it = byName_.find(std::string_view(tableName));
    return it == byName_.end() ? nullptr : it->second;
}

Table& TablesDB::findTable(const std::string& tableName) {
    if (Table* t = lookupTable(tableName)) return *t;
    throw CLBall(TABLES_LOG(kTablesError, tdb::join({"Can't find table name \"", tableName, "\" in TablesList"})));
}

// An empty group name means every table. Records go, while the tables and their column lists stay.
void TablesDB::releaseGroup(const std::string& group) {
    for (auto& t : tablesList)
        if (group.empty() || t->group == group) t->releaseRecords();
}

bool TablesDB::reloadGroup(const std::string& group) {
    std::vector<std::string> files;
    for (auto& t : tablesList)
        if (t->group == group && !t->dataFileName.empty() &&
            std::find(files.begin(), files.end(), t->dataFileName) == files.end())
            files.push_back(t->dataFileName);
    bool ok = true;
    for (const std::string& file : files) {
        // Tables of other groups stored in the same file are released too: loadData reads the
        // whole file and appends, so records left in place would appear twice.
        for (auto& t : tablesList)
            if (t->dataFileName == file) t->releaseRecords();
        if (!loadData(file)) ok = false;
    }
    return ok;
}

void TablesDB::clear() {
    releaseGroup(std::string());
    tablesList.clear();
    // The index holds plain pointers to the tables just destroyed, so it must be emptied with
    // them.
    byName_.clear();
    indexed_ = 0;
}

void TablesDB::sortByName() {
    // Compares by character code, so "Zone" sorts before "area".
    std::stable_sort(tablesList.begin(), tablesList.end(),
                     [](const std::unique_ptr<Table>& a, const std::unique_ptr<Table>& b) { return a->name < b->name; });
}

bool TablesDB::checkReferences() {
    bool ok = true;
    // Goes on after a failure, so that each table gets its check.
    for (auto& t : tablesList)
        if (!t->tableStruct.checkAll()) ok = false;
    return ok;
}

bool TablesDB::initFromFile(const std::string& fileName) {
    // A second call replaces what an earlier one read.
    clear();
    // The tables are already cleared here, so a structure file that cannot be opened leaves the
    // database empty.
    TablesMessage::resetErrorLevel();
    FileInterface reader;
    if (!reader.open(fileName, FileInterface::kRead)) {
        TABLES_LOG(kTablesError, "Can't read structure file \"" + fileName + "\": " + reader.problem());
        return false;
    }
    // Not caught here: without a "Tables" section the CLBall reaches the caller.
    reader.findSection("Tables");
    structureFileName = fileName;

    std::vector<Table*> listed;
    for (int n = 0;; ++n) {
        std::string tableName = reader.readValue(tdb::numberedKey("Table", n, 2));
        if (tableName.empty()) break;
        if (lookupTable(tableName)) {
            TABLES_LOG(kTablesError, "TableName is not unique (TableName=\"" + tableName + "\")");
            clear();
            reader.close();
            return false;
        }
        tablesList.push_back(std::make_unique<Table>(tableName));
        listed.push_back(tablesList.back().get());
        // Entering the table by hand and matching the count spares lookupTable a full rebuild for
        // each name read.
        byName_.emplace(tableName, listed.back());
        indexed_ = tablesList.size();
    }

    bool result = true;
    for (Table* t : listed) {
        try {
            reader.findSection(t->name);
            t->loadStructure(reader);
        } catch (const CLBall&) {
            TABLES_LOG(kTablesError, "failed to load table \"" + t->name + "\"");
            result = false;
            // The first failure ends the loop; the tables after it stay in the list without their
            // columns, so a false result means the list is not usable as a whole.
            break;
        }
    }
    if (result) result = checkReferences();
    if (tablesList.size() >= 2) sortByName();
    reader.close();
    return result;
}

bool TablesDB::loadData(const std::string& fileName, const std::string& onlyGroup) {
    TablesMessage::resetErrorLevel();
    FileInterface reader;
    if (!reader.open(fileName, FileInterface::kRead)) {
        // Read as empty, it would count as loaded and a save could then replace it.
        TABLES_LOG(kTablesError, "Can't read data file \"" + fileName + "\": " + reader.problem());
        return false;
    }
    try {
        reader.findSection("Tables");
    } catch (const CLBall&) {
        TABLES_LOG(kTablesWarning,
                   "LoadError (Fatal): Not exist Section - \"Tables\" in file \"" + fileName + "\" !");
    }
    for (int n = 0;; ++n) {
        std::string tableName = reader.readValue(tdb::numberedKey("Table", n, 2));
        if (tableName.empty()) break;
        try {
            Table& t = findTable(tableName);
            // The group is matched without regard to case here, while releaseGroup, reloadGroup
            // and the save methods compare it exactly.
            if (!onlyGroup.empty() && !tdb::equalsNoCase(t.group, onlyGroup)) {
                TABLES_LOG(kTablesWarning, "Table \"" + tableName + "\" of group \"" + t.group + "\" is not read from file \"" +
                                               fileName + "\", which holds only group \"" + onlyGroup + "\"");
                continue;
            }
            // This mark is what the next loop selects by.
            t.dataFileName = fileName;
        } catch (const CLBall&) {
            TABLES_LOG(kTablesWarning,
                       "Table \"" + tableName + "\" is going to be removed from file \"" + fileName + "\"");
        }
    }
    // Runs in the order of the list, not of the file, and includes tables that an earlier load
    // tied to this file, even if its "Tables" section no longer names them.
    for (auto& t : tablesList) {
        if (t->dataFileName != fileName) continue;
        reader.findSection(t->name);  // a missing section ends the load
        try {
            // Appends to the records present, so a caller loading the same file again must release
            // them first, as reloadGroup does. A throw ends this table alone; the error level
            // tested after the loop decides the result.
            t->loadRecords(fileName, reader);
        } catch (const CLBall&) {
        }
    }
    // Skips the record checks after an error, but the records read so far stay in memory.
    if (TablesMessage::errorLevel() > 0) {
        reader.close();
        return false;
    }
    bool result = true;
    for (auto& t : tablesList)
        if (t->dataFileName == fileName && !t->checkRecords()) result = false;
    reader.close();
    return result;
}

void TablesDB::saveFile(const std::string& fileName, const std::string& group, const Finish& finish) {
    FileInterface writer;
    if (!writer.open(fileName, FileInterface::kWrite))
        throw CLBall(TABLES_LOG(kTablesError, "Can't open file \"" + fileName + "\" for writing"));
    std::vector<Table*> written;
    for (auto& t : tablesList)
        if (group.empty() || t->group == group) written.push_back(t.get());
    writer.writeSection("Tables");
    // Numbers run over the tables written, not over the whole list, because loadData stops at the
    // first missing number.
    for (size_t n = 0; n < written.size(); ++n)
        writer.writeValue(tdb::numberedKey("Table", int(n), 2), written[n]->name);
    for (Table* t : written) {
        writer.writeSection(t->name);
        t->save(writer);
    }
    // The tables take the file as their data file only once it is really written.
    std::function<void(std::string&)> last;
    if (finish) last = [&](std::string& text) { finish(fileName, text); };
    // On failure the throw comes before the loop below, so the tables keep their former data
    // files.
    if (!writer.close(last)) throw CLBall(TABLES_LOG(kTablesError, "Can't write file \"" + fileName + "\""));
    for (Table* t : written) t->dataFileName = fileName;
}

void TablesDB::saveFileByGroup(const std::string& group, const Finish& finish) {
    if (group.empty()) {
        TABLES_LOG(kTablesWarning, "Save Error: Cannot save by empty group.");
        return;
    }
    for (auto& t : tablesList) {
        if (t->group == group) {
            // The first table of the group in list order names the file, and the whole group is
            // written there, including tables that were loaded from another file.
            saveFile(t->dataFileName, group, finish);
            return;
        }
    }
    TABLES_LOG(kTablesWarning, "SaveError: Group \"" + group + "\" not found.");
}
