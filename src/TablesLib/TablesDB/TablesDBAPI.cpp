/*
 * Turns calls made with C strings and raw pointers into operations on the one TablesDB and on the
 * tables and records it hands out. Loads, saves and table lookups run inside guarded, which turns
 * an exception into a logged error and the failure value its caller chose. A usual path goes from
 * initFromFile and loadData to findTable, then to getRecord or addRecord, and on to the calls that
 * read or write one field by its column. Null tables and records are stopped here, some with a
 * logged error and some silently.
 */
#include "TablesLib/TablesDB/TablesDBAPI.h"

#include <exception>
#include <string>
#include <type_traits>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/TablesDB.h"

namespace {
constexpr const char* kTablesModule = "TablesDBAPI.cpp";

// Building a std::string from a null pointer is undefined, so null becomes an empty string here.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// Runs an operation of the database; any exception ends here with the API's own error. The
// error is a text or what makes one: it is built only on failure (lookups run by the thousand).
template <class F, class R, class E>
R guarded(F&& f, R failure, E&& error) {
    // Both handlers are empty on purpose: control falls through to the one log call and the one
    // failure return below. A failure value that f returns normally passes through without a
    // report.
    try {
        return f();
    } catch (const CLBall&) {
    } catch (const std::exception&) {
    }
    // The choice has to be made at compile time, because std::string(error) would not compile for
    // a lambda. The logged line number is the one here, so only the text tells which operation
    // failed.
    if constexpr (std::is_invocable_v<E>) TABLES_LOG(kTablesError, std::string(error()));
    else TABLES_LOG(kTablesError, std::string(error));
    return failure;
}

// The table of that name; null, with the operation's error logged, when there is none.
Table* tableFor(const char* tableName, const char* error) {
    // findTable returns a reference and so cannot report a miss by its result; guarded turns its
    // exception into null. The cast gives R the type Table*, which a bare nullptr would not.
    std::string table = text(tableName);
    return guarded([&] { return &TablesDB::instance().findTable(table); }, static_cast<Table*>(nullptr), error);
}
}  // namespace

TablesDBAPI::~TablesDBAPI() = default;

bool TablesDBAPI::initFromFile(const char* fileName) {
    std::string name = text(fileName);
    // False has two sources: the database's own result, which adds no message here, and an
    // exception, which does.
    return guarded([&] { return TablesDB::instance().initFromFile(name); }, false,
                   [&] { return "Crash at init from file \"" + name; });
}

bool TablesDBAPI::loadData(const char* fileName, const char* onlyGroup) {
    std::string name = text(fileName);
    // A null onlyGroup becomes the empty string, the same value TablesDB::loadData has as its
    // default, so the load is not limited to one group.
    std::string group = onlyGroup ? text(onlyGroup) : std::string();
    return guarded([&] { return TablesDB::instance().loadData(name, group); }, false,
                   [&] { return "Crash at loadData from file \"" + name; });
}

bool TablesDBAPI::saveFileByGroup(const char* group, const Finish& finish) {
    // Null is refused before the copy, unlike in saveFile, where a null group goes on as an empty
    // string.
    if (!group) {
        TABLES_LOG(kTablesError, "Save Error: Cannot save by empty group.");
        return false;
    }
    std::string g = group;
    return guarded(
        [&] {
            // The save returns nothing, so true means only that no exception came out. Errors that
            // were merely logged show up by comparing TablesMessage::errorCount() before and
            // after.
            TablesDB::instance().saveFileByGroup(g, finish);
            return true;
        },
        false, [&] { return "Crash at save file by group \"" + g + "\""; });
}

bool TablesDBAPI::saveFile(const char* fileName, const char* group, const Finish& finish) {
    std::string name = text(fileName);
    std::string g = text(group);
    return guarded(
        [&] {
            TablesDB::instance().saveFile(name, g, finish);
            return true;
        },
        false, [&] { return "Crash at save file \"" + name; });
}

void TablesDBAPI::releaseGroup(const char* group) { TablesDB::instance().releaseGroup(text(group)); }

bool TablesDBAPI::reloadGroup(const char* group) {
    std::string name = text(group);
    return guarded([&] { return TablesDB::instance().reloadGroup(name); }, false,
                   [&] { return "Crash at reloadGroup \"" + name; });
}

Table* TablesDBAPI::findTable(const char* tableName) {
    std::string name = text(tableName);
    return guarded([&] { return &TablesDB::instance().findTable(name); }, static_cast<Table*>(nullptr),
                   [&] { return "Invalid table name \"" + name + "\" - can't findTable"; });
}

void TablesDBAPI::markAllRecords(Table* table) {
    if (table) table->markAllRecords();
}

int TablesDBAPI::countMarkedRecords(Table* table) { return table ? table->countMarkedRecords() : 0; }

Record* TablesDBAPI::addRecord(Table* table) {
    if (!table) return nullptr;
    try {
        return &table->addRecord();
    } catch (const std::exception&) {
        TABLES_LOG(kTablesError, "Can't add record to table \"" + table->name + "\"");
        return nullptr;
    }
}

// A caller that steps through positions until it gets null leaves one error line in the log for
// the step past the end.
Record* TablesDBAPI::getRecord(Table* table, int position) {
    if (!table) {
        TABLES_LOG(kTablesError, "End of list for table \"\"");
        return nullptr;
    }
    Record* r = table->record(position);
    if (!r) TABLES_LOG(kTablesError, "End of list for table \"" + table->name + "\"");
    return r;
}

bool TablesDBAPI::setRecordData(Record* record, const char* columnName, int outputType, const void* location) {
    std::string column = text(columnName);
    if (!record) {
        TABLES_LOG(kTablesError, "Invalid ColumnName \"" + column + "\" - can't setRecordData");
        return false;
    }
    // The name is looked up again on each call. An unknown one has already been logged by guarded
    // when -1 comes back, so the test below returns without a second message.
    int number = guarded([&] { return record->tableStruct().getColumnNumber(column); }, -1,
                         [&] { return "Invalid ColumnName \"" + column + "\" - can't setRecordData"; });
    if (number < 0) return false;
    return record->setFieldData(number, outputType, location);
}

bool TablesDBAPI::getRecordData(Record* record, int column, int outputType, void* location) {
    if (!record) {
        TABLES_LOG(kTablesError, "Invalid record - can't getRecordData");
        return false;
    }
    // The column is a number here, not a name as in setRecordData, so a caller reading many
    // records can look it up once and reuse it.
    return record->getRecordData(column, outputType, location);
}

int TablesDBAPI::getColumnType(const char* tableName, const char* columnName) {
    Table* t = tableFor(tableName, "Can't getColumnType");
    // tableFor has already logged a missing table; handing null to the overload would log the same
    // failure again.
    return t ? getColumnType(t, columnName) : -1;
}

int TablesDBAPI::getColumnType(Table* table, const char* columnName) {
    if (!table) {
        TABLES_LOG(kTablesError, "Can't getColumnType");
        return -1;
    }
    // A cache adds every column it reads this way, at every mission load: a column that is
    // there is answered without the copies the failure's report needs.
    const int found = columnName ? table->tableStruct.findColumn(columnName) : -1;
    // -2 stands for "not found" and is kept apart from -1, so that a stored type of -1 would still
    // go on to outputTypeOf below.
    int type = found >= 0 ? table->tableStruct.columns[size_t(found)].columnType : -2;
    if (found < 0) {
        std::string column = text(columnName);
        // findColumn gives no reason for a miss, so the lookup is repeated with getColumnNumber,
        // whose exception makes guarded write the report. A null name arrives here as an empty
        // string.
        type = guarded(
            [&] {
                int number = table->tableStruct.getColumnNumber(column);
                return table->tableStruct.columns[size_t(number)].columnType;
            },
            -2, "Can't getColumnType");
        if (type == -2) return -1;
    }
    // The stored column type is not what callers work with; it is mapped to the output type that
    // getRecordData and setRecordData take.
    int output = ColumnProp::outputTypeOf(type);
    if (output < 0) TABLES_LOG(kTablesError, "Can't getColumnType - column type corrupted");
    return output;
}

int TablesDBAPI::getColumnNumber(const char* tableName, const char* columnName) {
    Table* t = tableFor(tableName, "Can't getColumnNumber");
    return t ? getColumnNumber(t, columnName) : -1;
}

int TablesDBAPI::getColumnNumber(Table* table, const char* columnName) {
    if (!table) {
        TABLES_LOG(kTablesError, "Can't getColumnNumber");
        return -1;
    }
    const int found = columnName ? table->tableStruct.findColumn(columnName) : -1;
    // Column 0 is a valid answer, so the test must be for zero or above.
    if (found >= 0) return found;
    std::string column = text(columnName);
    return guarded([&] { return table->tableStruct.getColumnNumber(column); }, -1, "Can't getColumnNumber");
}

int TablesDBAPI::columnCount(Table* table) { return table ? table->tableStruct.columnCount() : 0; }

int TablesDBAPI::findColumn(Table* table, const char* columnName) {
    return table && columnName ? table->tableStruct.findColumn(columnName) : -1;
}

int TablesDBAPI::getColumnType(Table* table, int column) {
    // The null test must come first, as the range test reads the table. With 3 columns, 0 to 2
    // pass while -1 and 3 are logged; without the lower bound, -1 cast to size_t would become a
    // huge index.
    if (!table || column < 0 || column >= table->tableStruct.columnCount()) {
        TABLES_LOG(kTablesError, "Can't getColumnType");
        return -1;
    }
    int output = ColumnProp::outputTypeOf(table->tableStruct.columns[size_t(column)].columnType);
    if (output < 0) TABLES_LOG(kTablesError, "Can't getColumnType - column type corrupted");
    return output;
}

void TablesDBAPI::releaseRecords(Table* table) {
    if (table) table->releaseRecords();
}

void TablesDBAPI::keepRecords(Table* table, const std::vector<int>& positions) {
    if (table) table->keepRecords(positions);
}
