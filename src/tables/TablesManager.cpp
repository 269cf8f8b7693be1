/*
 * Gives out integer handles for the tables of a structure file and for query results, and routes
 * reading, changing and saving through them. The constructor numbers the listed tables; openTable
 * puts a cache into the slot of that number, addColumn and loadRecords fill it, and the find
 * methods add views whose handles start at kViewBase. Calls by table or column name are first
 * turned into handles and column numbers and end in the shared read and write. A successful write
 * marks the cache modified, and save writes a group only for a modified cache. The flags at the
 * top are shared by all managers.
 */
#include "tables/TablesManager.h"

#include "TablesLib/TablesDB/TablesMessage.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "kernel/FileStamp.h"
#include "platform/dbg.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "tables/ColumnValues.h"
#include "tables/StringScratchRing.h"
#include "tables/TableCache.h"
#include "tables/TableView.h"

namespace {
constexpr const char* kTablesModule = "TablesManager.cpp";

// The step from false to true is what lets the Mission and Admin records go, see
// setMissionAdminDirty.
bool g_missionAdminDirty = false;
// Set by save: true when caches are appended to emptied library tables, false when an Admin table
// is written over the records it came from.
bool g_writeBackMode = false;
// The library lets go of its Admin records once a mission has loaded; the tables held here keep
// their values. An Admin save writes the whole group's file from the library's records, so they
// are read again from the file before an Admin table is opened or saved.
bool g_adminReleased = false;

// The pointer is good only until the ring comes round again, so it goes straight into a library
// call and is not kept.
const char* ring(const std::string& s) { return StringScratchRing::shared().copy(s); }

// False for a text with a bar or a line end in it, such as "a|b"; setString refuses those.
bool storable(const std::string& text) { return text.find_first_of("|\r\n") == std::string::npos; }
}  // namespace

TablesManager::TablesManager(const std::string& structureFile) : structureFile_(structureFile), structure_(structureFile) {
    structureLoaded_ = api_.initFromFile(ring(structureFile_));
    g_adminReleased = false;  // a structure read anew holds no records of any group
    if (!structureLoaded_)
        TABLES_LOG(kTablesError, "Structure file \"" + structureFile_ + "\" did not load cleanly");
    // The numbered entries are read until the first empty one, so a gap in the list ends it and
    // later entries are not seen.
    for (int32_t i = 0;; ++i) {
        std::string key = tdb::numberedKey("Table", i, 2);
        char name[256] = {};
        structure_.getString("Tables", key.c_str(), "", name, sizeof name);
        if (name[0] == '\0') break;
        if (i + 1 > kMaxTableNumber) {
            TABLES_LOG(kTablesError, "Table \"" + std::string(name) + "\" and those after it get no handle: at most " +
                                         std::to_string(kMaxTableNumber) + " tables");
            break;
        }
        // Numbers start at 1 because findTable uses 0 for an unknown name: the entry at i = 2
        // becomes table 3. A name listed twice keeps the later number.
        names_[name] = i + 1;
    }
    // The structure read here does not change: each listed table's group is looked up once.
    for (const auto& [name, number] : names_) {
        // groups_ is indexed by table number, so element 0 is there but belongs to no table.
        if (groups_.size() <= size_t(number)) groups_.resize(size_t(number) + 1);
        groups_[size_t(number)] = sectionGroup(name);
    }
}

// The caches refer to api_, and views keep caches alive, so both lists are emptied here before any
// member is destroyed.
TablesManager::~TablesManager() {
    views_.clear();
    slots_.clear();
}

// The line comes from the caller, so the log points to the place that refused the call and not to
// this method.
void TablesManager::logBad(int line, const std::string& text) const {
    TablesMessage::log(kTablesError, kTablesModule, line, text);
}

// Does nothing and succeeds unless the group is Admin and its records were released. When reading
// fails the flag stays set, so the next open or save tries again.
bool TablesManager::restoreReleasedGroup(const std::string& group) {
    if (!g_adminReleased || !tdb::equalsNoCase(group, "Admin")) return true;
    if (!api_.reloadGroup(ring(std::string("Admin")))) {
        TABLES_LOG(kTablesError, "The records of group \"Admin\" could not be read again from their file");
        return false;
    }
    g_adminReleased = false;
    return true;
}

bool TablesManager::loadData(const std::string& file) { return loadGroupData(file, {}); }

// An empty group is passed to the library as null. loadProblem_ is cleared at the start and holds
// a reason only after a failed load.
bool TablesManager::loadGroupData(const std::string& file, const std::string& group) {
    loadProblem_.clear();
    bool ok = api_.loadData(ring(file), group.empty() ? nullptr : ring(group));
    if (ok) return true;
    // The file is examined only after the load has failed, to tell a missing file and a non-file
    // apart from content that could not be read.
    plat::fs::FileInfo info;
    if (!plat::fs::fileInfo(file, info) || !info.exists) loadProblem_ = "the file does not exist";
    else if (!info.regular) loadProblem_ = "it is not a regular file";
    else loadProblem_ = "it was not read cleanly (see " + std::string(TablesMessage::kLogFileName) + ")";
    TABLES_LOG(kTablesWarning, "Data file \"" + file + "\" was not read cleanly");
    return false;
}

void TablesManager::addGroupFilter(const std::string& group) { groupFilter_.push_back(group); }
void TablesManager::clearGroupFilter() { groupFilter_.clear(); }

std::string TablesManager::sectionGroup(const std::string& tableName) const {
    char group[256] = {};
    structure_.getString(tableName.c_str(), "Group", "", group, sizeof group);
    return group;
}

// Listed tables are answered from groups_. For other names the result refers to a buffer that the
// next such call on the same thread overwrites, so copy it if it must last; readGroup returns such
// a copy.
const std::string& TablesManager::groupOf(const std::string& tableName) const {
    const int32_t number = findTable(tableName);
    if (number > 0 && size_t(number) < groups_.size()) return groups_[size_t(number)];
    thread_local std::string unlisted;  // a section the Tables list does not name
    unlisted = sectionGroup(tableName);
    return unlisted;
}

std::string TablesManager::readGroup(const std::string& tableName) const { return groupOf(tableName); }

// Returns 0 for an unknown name, a number that is given to no table.
int32_t TablesManager::findTable(const std::string& name) const {
    auto it = names_.find(std::string_view(name));
    return it == names_.end() ? 0 : it->second;
}

// Opens a table with a new, still empty cache and returns its number as the handle, or -1 when the
// group filter or the name rules it out. An empty filter lets all groups pass.
int32_t TablesManager::openTable(const std::string& name, bool excludeListedGroups) {
    const std::string& group = groupOf(name);
    if (!groupFilter_.empty()) {
        bool listed = false;
        for (const std::string& g : groupFilter_)
            if (tdb::equalsNoCase(g, group)) listed = true;
        // With "Mission" in the filter, a Mission table is refused when excludeListedGroups is
        // true, and a table of another group is refused when it is false.
        if (listed == excludeListedGroups) return -1;
    }
    int32_t number = findTable(name);
    if (number <= 0) {
        api_.findTable(ring(name));  // the library logs the unknown name
        return -1;
    }
    // Must come before the cache is made, because the TableCache constructor counts the library's
    // records.
    restoreReleasedGroup(group);
    if (slots_.size() <= size_t(number)) slots_.resize(size_t(number) + 1);
    // Opening a table again replaces its cache; views made from the earlier one hold a share in it
    // and go on using the old values.
    slots_[size_t(number)] = std::make_shared<TableCache>(name, group, api_);
    return number;
}

// slots_ grows only as far as the highest number opened so far, so a valid table number can still
// lie beyond its end.
TableCache* TablesManager::cacheOf(int32_t handle) const {
    if (!isTableHandle(handle) || size_t(handle) >= slots_.size()) return nullptr;
    return slots_[size_t(handle)].get();
}

// The index into views_ is the distance from kViewBase; null for table handles and for views that
// are no longer there.
TableView* TablesManager::viewOf(int32_t handle) const {
    if (handle < kViewBase) return nullptr;
    size_t p = size_t(handle - kViewBase);
    return p < views_.size() ? views_[p].get() : nullptr;
}

// A table that is listed but not open gives -1 here, while findTable still gives its number.
int32_t TablesManager::openHandleOf(const std::string& tableName) const {
    int32_t number = findTable(tableName);
    return cacheOf(number) ? number : -1;
}

int32_t TablesManager::addColumn(int32_t handle, const std::string& columnName) {
    TableCache* cache = cacheOf(handle);
    if (!cache) {
        logBad(__LINE__, "Invalid table handle " + std::to_string(handle) + " - can't addColumn \"" + columnName + "\"");
        return -1;
    }
    return cache->addColumn(columnName);
}

int32_t TablesManager::loadRecords(int32_t handle) {
    TableCache* cache = cacheOf(handle);
    if (!cache) {
        logBad(__LINE__, "Invalid table handle " + std::to_string(handle) + " - can't loadRecords");
        return -1;
    }
    return cache->loadRecords();
}

// Negative handles are ignored without a log entry, so the -1 of a failed open or find can be
// closed like any other.
void TablesManager::closeHandle(int32_t handle) {
    if (handle < 0) return;
    if (TableCache* cache = cacheOf(handle)) {
        (void)cache;
        // Only this share in the cache is dropped: the table keeps its number for a later
        // openTable, and views of it stay usable.
        slots_[size_t(handle)].reset();
        return;
    }
    if (viewOf(handle)) {
        size_t p = size_t(handle - kViewBase);
#ifndef NDEBUG
        // Later views move down one handle; callers are meant to close in reverse order.
        if (p + 1 != views_.size())
            plat::dbg::debugOut("TablesManager: view " + std::to_string(handle) +
                                " closed before later views; their handles move down by one\n");
#endif
        // Of three views, closing the one at kViewBase + 1 makes the third answer to kViewBase +
        // 1.
        views_.erase(views_.begin() + long(p));
        return;
    }
    logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " - can't closeHandle");
}

// For a view this is the number of its entries. An unknown handle gives -1 and is not logged.
int32_t TablesManager::recordCount(int32_t handle) const {
    if (TableCache* cache = cacheOf(handle)) return cache->count();
    if (TableView* view = viewOf(handle)) return view->entryCount();
    return -1;
}

int32_t TablesManager::addRecord(int32_t handle) {
    TableCache* cache = cacheOf(handle);
    if (!cache) {
        logBad(__LINE__, "Invalid table handle " + std::to_string(handle) + " - can't addRecord");
        return -1;
    }
    return cache->addRecord();
}

// For a table handle the number is a record number, for a view handle a position in the view.
// Deleting through a view removes the record from the table as well.
bool TablesManager::deleteRecord(int32_t handle, int32_t record) {
    if (TableCache* cache = cacheOf(handle)) {
        if (cache->deleteRecord(record)) return true;
        logBad(__LINE__, "Invalid record " + std::to_string(record) + " - can't deleteRecord in table \"" +
                             cache->name() + "\"");
        return false;
    }
    if (TableView* view = viewOf(handle)) {
        if (view->deleteEntry(record)) return true;
        logBad(__LINE__, "Invalid view position " + std::to_string(record) + " - can't deleteRecord");
        return false;
    }
    logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " - can't deleteRecord");
    return false;
}

// The handle follows from the place in the list: the first view gets kViewBase, the next kViewBase
// + 1.
int32_t TablesManager::addView(std::unique_ptr<TableView> view) {
    views_.push_back(std::move(view));
    return kViewBase + int32_t(views_.size()) - 1;
}

// Searches a table or narrows an existing view, and adds the result as a new view which the caller
// has to close. No match still gives a valid handle, with a recordCount of 0; -1 means a bad
// handle or column.
int32_t TablesManager::findRecordInt(int32_t handle, int32_t column, int32_t value) {
    std::unique_ptr<TableView> result;
    if (isTableHandle(handle)) {
        if (size_t(handle) < slots_.size() && slots_[size_t(handle)])
            result = TableView::queryInt(slots_[size_t(handle)], column, value);
    } else if (TableView* view = viewOf(handle)) {
        result = view->queryInt(column, value);
    }
    if (!result) {
        logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " or column " + std::to_string(column) +
                             " - can't findRecordInt");
        return -1;
    }
    return addView(std::move(result));
}

// Works like findRecordInt, but compares texts without regard to case.
int32_t TablesManager::findRecordString(int32_t handle, int32_t column, const std::string& value) {
    std::unique_ptr<TableView> result;
    if (isTableHandle(handle)) {
        if (size_t(handle) < slots_.size() && slots_[size_t(handle)])
            result = TableView::queryString(slots_[size_t(handle)], column, value);
    } else if (TableView* view = viewOf(handle)) {
        result = view->queryString(column, value);
    }
    if (!result) {
        logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " or column " + std::to_string(column) +
                             " - can't findRecordString");
        return -1;
    }
    return addView(std::move(result));
}

// An unknown column name on a valid handle gives -1 without a log entry; a bad handle is logged by
// getColumnIndex.
int32_t TablesManager::findRecordIntByName(int32_t handle, const std::string& columnName, int32_t value) {
    int32_t column = getColumnIndex(handle, columnName);
    return column < 0 ? -1 : findRecordInt(handle, column, value);
}

int32_t TablesManager::findRecordStringByName(int32_t handle, const std::string& columnName,
                                              const std::string& value) {
    int32_t column = getColumnIndex(handle, columnName);
    return column < 0 ? -1 : findRecordString(handle, column, value);
}

// An unlisted table name becomes handle 0, and a table that is not open has an empty slot;
// getColumnIndex finds no cache for either.
int32_t TablesManager::findRecordIntInTable(const std::string& tableName, const std::string& columnName,
                                            int32_t value) {
    return findRecordIntByName(findTable(tableName), columnName, value);
}

int32_t TablesManager::findRecordStringInTable(const std::string& tableName, const std::string& columnName,
                                               const std::string& value) {
    return findRecordStringByName(findTable(tableName), columnName, value);
}

int32_t TablesManager::getColumnIndex(int32_t handle, const std::string& columnName) const {
    if (TableCache* cache = cacheOf(handle)) return cache->columnIndex(columnName);
    if (TableView* view = viewOf(handle)) return view->columnIndex(columnName);
    logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " - can't getColumnIndex \"" + columnName + "\"");
    return -1;
}

int32_t TablesManager::getColumnIndexInTable(const std::string& tableName, const std::string& columnName) const {
    return getColumnIndex(findTable(tableName), columnName);
}

// Finds the column behind either sort of handle for read and write. view is null for a table
// handle and set for a view handle, which tells the caller whether its record argument is a record
// number or a position. cache is then the table behind the view. A null result has already been
// logged.
CachedColumn* TablesManager::locate(const char* op, int32_t handle, int32_t column, TableCache*& cache,
                                    TableView*& view) const {
    view = nullptr;
    cache = cacheOf(handle);
    if (!cache) {
        view = viewOf(handle);
        if (!view) {
            logBad(__LINE__, "Invalid handle " + std::to_string(handle) + " - can't " + op);
            return nullptr;
        }
        cache = &view->table();
    }
    CachedColumn* c = cache->column(column);
    // A column that was added but has no value array counts as invalid too.
    if (!c || !c->values) {
        logBad(__LINE__, "Invalid column " + std::to_string(column) + " - can't " + op + " in table \"" +
                             cache->name() + "\"");
        return nullptr;
    }
    return c;
}

// Shared body of the getters: get picks the conversion, op names the call in the log, and none is
// stored for a position outside a view. That case gives false without a log entry. With a table
// handle a bad record number is logged and out keeps its old value.
template <class T>
bool TablesManager::read(const char* op, int32_t handle, int32_t column, int32_t record, T& out,
                         bool (ColumnValues::*get)(int32_t, T&) const, T none) const {
    TableView* view;
    TableCache* cache;
    CachedColumn* c = locate(op, handle, column, cache, view);
    if (!c) return false;
    if (view) {
        // A position outside the view reads as the type's default.
        if (!view->validPosition(record)) {
            out = none;
            return false;
        }
        // From here on record is a table record number: position 1 of a view with entries {4, 9}
        // becomes 9.
        record = view->entry(record);
    }
    if (((*c->values).*get)(record, out)) return true;
    logBad(__LINE__, "Invalid record " + std::to_string(record) + " - can't " + op + " in table \"" + cache->name() +
                         "\"");
    return false;
}

// Shared body of the setters. With a table handle the modified mark is set only after the value
// was stored, so a refused write does not make a later save rewrite the file.
template <class T>
bool TablesManager::write(const char* op, int32_t handle, int32_t column, int32_t record, T value,
                          bool (ColumnValues::*set)(int32_t, T)) {
    TableView* view;
    TableCache* cache;
    CachedColumn* c = locate(op, handle, column, cache, view);
    if (!c) return false;
    if (view) {
        // Outside the view nothing changes, yet the table counts as modified.
        cache->setModified(true);
        if (!view->validPosition(record)) return false;
        record = view->entry(record);
    }
    if (!((*c->values).*set)(record, value)) {
        logBad(__LINE__, "Invalid record " + std::to_string(record) + " - can't " + op + " in table \"" +
                             cache->name() + "\"");
        return false;
    }
    cache->setModified(true);
    return true;
}

bool TablesManager::getLong(int32_t h, int32_t c, int32_t r, int32_t& out) const {
    return read<int32_t>("getLong", h, c, r, out, &ColumnValues::getLong, 0);
}
bool TablesManager::getFloat(int32_t h, int32_t c, int32_t r, float& out) const {
    return read<float>("getFloat", h, c, r, out, &ColumnValues::getFloat, 0.0f);
}
bool TablesManager::getString(int32_t h, int32_t c, int32_t r, std::string& out) const {
    return read<std::string>("getString", h, c, r, out, &ColumnValues::getString, std::string());
}
bool TablesManager::getBool(int32_t h, int32_t c, int32_t r, bool& out) const {
    return read<bool>("getBool", h, c, r, out, &ColumnValues::getBool, false);
}

// An unknown name becomes column -1, which locate logs as an invalid column. A bad handle is
// logged twice, once by getColumnIndex and once by locate.
bool TablesManager::getLongByName(int32_t h, const std::string& name, int32_t r, int32_t& out) const {
    return getLong(h, getColumnIndex(h, name), r, out);
}
bool TablesManager::getFloatByName(int32_t h, const std::string& name, int32_t r, float& out) const {
    return getFloat(h, getColumnIndex(h, name), r, out);
}
bool TablesManager::getStringByName(int32_t h, const std::string& name, int32_t r, std::string& out) const {
    return getString(h, getColumnIndex(h, name), r, out);
}
bool TablesManager::getBoolByName(int32_t h, const std::string& name, int32_t r, bool& out) const {
    return getBool(h, getColumnIndex(h, name), r, out);
}

// These go from table name to handle to column number on every call; code that reads many records
// does less work with the handle and column kept.
bool TablesManager::getLongInTable(const std::string& t, const std::string& name, int32_t r, int32_t& out) const {
    return getLongByName(findTable(t), name, r, out);
}
bool TablesManager::getFloatInTable(const std::string& t, const std::string& name, int32_t r, float& out) const {
    return getFloatByName(findTable(t), name, r, out);
}
bool TablesManager::getStringInTable(const std::string& t, const std::string& name, int32_t r,
                                     std::string& out) const {
    return getStringByName(findTable(t), name, r, out);
}
bool TablesManager::getBoolInTable(const std::string& t, const std::string& name, int32_t r, bool& out) const {
    return getBoolByName(findTable(t), name, r, out);
}

bool TablesManager::setLong(int32_t h, int32_t c, int32_t r, int32_t v) {
    return write<int32_t>("setLong", h, c, r, v, &ColumnValues::setLong);
}
bool TablesManager::setFloat(int32_t h, int32_t c, int32_t r, float v) {
    return write<float>("setFloat", h, c, r, v, &ColumnValues::setFloat);
}
bool TablesManager::setString(int32_t h, int32_t c, int32_t r, const std::string& v) {
    // Text is checked before the handle is looked at, so a refused value changes nothing and sets
    // no modified mark. A length of exactly kMaxStringLength still passes.
    if (!storable(v)) {
        logBad(__LINE__, "Invalid string value - can't setString: the value holds \"|\" or a line end");
        return false;
    }
    if (v.size() > kMaxStringLength) {
        logBad(__LINE__, "Value too long - can't setString: " + std::to_string(v.size()) + " characters, at most " +
                             std::to_string(kMaxStringLength));
        return false;
    }
    return write<const std::string&>("setString", h, c, r, v, &ColumnValues::setString);
}
bool TablesManager::setBool(int32_t h, int32_t c, int32_t r, bool v) {
    return write<bool>("setBool", h, c, r, v, &ColumnValues::setBool);
}
bool TablesManager::setDouble(int32_t h, int32_t c, int32_t r, double v) {
    return write<double>("setDouble", h, c, r, v, &ColumnValues::setDouble);
}
bool TablesManager::setInt(int32_t h, int32_t c, int32_t r, int32_t v) {
    return write<int32_t>("setInt", h, c, r, v, &ColumnValues::setInt);
}

bool TablesManager::setLongByName(int32_t h, const std::string& name, int32_t r, int32_t v) {
    return setLong(h, getColumnIndex(h, name), r, v);
}
bool TablesManager::setFloatByName(int32_t h, const std::string& name, int32_t r, float v) {
    return setFloat(h, getColumnIndex(h, name), r, v);
}
bool TablesManager::setStringByName(int32_t h, const std::string& name, int32_t r, const std::string& v) {
    return setString(h, getColumnIndex(h, name), r, v);
}
bool TablesManager::setBoolByName(int32_t h, const std::string& name, int32_t r, bool v) {
    return setBool(h, getColumnIndex(h, name), r, v);
}
bool TablesManager::setDoubleByName(int32_t h, const std::string& name, int32_t r, double v) {
    return setDouble(h, getColumnIndex(h, name), r, v);
}
// Ends in setString like the other forms, so the same limits on the text apply.
bool TablesManager::setStringInTable(const std::string& t, const std::string& name, int32_t r,
                                     const std::string& v) {
    return setStringByName(findTable(t), name, r, v);
}

// Writes the whole group of the table, not the table alone. The cached values first go into the
// library's records, then the library writes the file, and only then are the modified marks
// cleared. Each earlier failure returns before the marks change, so the same save can be tried
// again. A null file means the group's own data file.
bool TablesManager::save(int32_t handle, const char* file, bool stampPlayerFile) {
    TableCache* cache = cacheOf(handle);
    if (!cache) {
        logBad(__LINE__, "Invalid table handle " + std::to_string(handle) + " - can't save");
        return false;
    }
    // Nothing to write counts as success, and neither the library nor the file is touched.
    if (!cache->modified()) return true;
    std::string group = readGroup(cache->name());
    if (!restoreReleasedGroup(group)) {
        // Written now, the file would keep only the tables held here.
        TABLES_LOG(kTablesError, "Saving group \"" + group + "\" of table \"" + cache->name() +
                                     "\" refused; the file is left as it was");
        return false;
    }
    std::vector<TableCache*> members;
    if (!tdb::equalsNoCase(group, "Admin")) {
        g_writeBackMode = true;
        // Only the tables held here are rebuilt; the group's other tables keep their records.
        for (const auto& slot : slots_)
            if (slot && tdb::equalsNoCase(slot->group(), group)) members.push_back(slot.get());
        // All members are emptied before the first writeBack, which then appends: a table with 10
        // cached records would otherwise have them added to those the library already holds.
        for (TableCache* c : members) api_.releaseRecords(c->libraryTable());
    } else {
        g_writeBackMode = false;
        // Only this Admin table is handed over, in place, so its columns that were not cached keep
        // their values. Other modified Admin caches keep their marks and need a save of their own.
        members.push_back(cache);
    }
    bool refused = false;
    // The loop goes on after a refusal, so each member is handed over before the result is judged.
    for (TableCache* c : members)
        if (!c->writeBack(g_writeBackMode)) refused = true;
    if (refused) {
        // The caches stay modified: the values are still here for a later save.
        TABLES_LOG(kTablesError, "Saving group \"" + group + "\" of table \"" + cache->name() +
                                     "\" refused: a record would not fit the file; the file is left as it was");
        return false;
    }
    // The player file gets its stamp in the same replacement as its content: a stamp written
    // afterwards would leave, if the program died between the two, a file failing its check.
    const bool stamp = stampPlayerFile && tdb::equalsNoCase(group, "Player");
    bool stamped = false;
    TablesDBAPI::Finish finish;
    if (stamp && !playerFile_.empty()) {
        // Both paths are resolved before they are compared, so two spellings of one file match.
        // For any other target the text is left as it is and stamped stays false.
        finish = [&stamped, player = plat::fs::resolve(playerFile_)](const std::string& target, std::string& text) {
            if (plat::fs::resolve(target) != player) return;
            stampText(text);
            stamped = true;
        };
    }
    bool ok = file ? api_.saveFile(ring(file), ring(group), finish) : api_.saveFileByGroup(ring(group), finish);
    if (!ok) {
        TABLES_LOG(kTablesError, "Saving group \"" + group + "\" of table \"" + cache->name() + "\" into \"" +
                                     (file ? std::string(file) : std::string("its data file")) + "\" failed");
        return false;
    }
    // Only the members were written back, so only their marks are cleared.
    for (TableCache* c : members) c->setModified(false);
    // Reached without a stamp when the saved file was not the player file; the player file is then
    // stamped on its own.
    if (stamp && !stamped && !stampFile(playerFile_)) {
        TABLES_LOG(kTablesError, "Can't stamp the player file \"" + playerFile_ + "\"");
        return false;
    }
    return true;
}

// Drops the group's caches and library records, and closes all views, those of other groups
// included, so no view handle obtained earlier may be used afterwards.
void TablesManager::releaseGroup(const std::string& group) {
    // The library holds a loaded file's records even when no table of it was opened yet.
    for (auto& slot : slots_)
        if (slot && tdb::equalsNoCase(slot->group(), group)) slot.reset();
    // A view holds a share in its cache and would keep the released table in memory.
    views_.clear();
    api_.releaseGroup(ring(group));
}

// With all set each cache goes; otherwise the Admin, Player and Simulation tables stay open under
// their handles and the rest are closed. Views are closed in both cases, and the library's Mission
// records are released.
void TablesManager::releaseTables(bool all) {
    // slots_ is empty before the first openTable and after a full release; the library is not
    // called then.
    if (slots_.empty()) return;
    if (all) {
        slots_.clear();
        api_.releaseGroup(ring(std::string()));
    } else {
        for (auto& slot : slots_) {
            if (!slot) continue;
            // g refers into the cache, so it must not be used once the slot has been reset.
            const std::string& g = slot->group();
            if (!tdb::equalsNoCase(g, "Admin") && !tdb::equalsNoCase(g, "Player") && !tdb::equalsNoCase(g, "Simulation"))
                slot.reset();
        }
    }
    views_.clear();
    api_.releaseGroup(ring(std::string("Mission")));
}

// Only the change from false to true releases records; setting true again does nothing more. Open
// caches keep their values, and g_adminReleased makes the next open or save of an Admin table read
// the group's file again. Setting false clears the dirty flag but does not bring the records back.
void TablesManager::setMissionAdminDirty(bool flag) {
    if (!g_missionAdminDirty && flag) {
        // A static method has no api_ member to use, so it makes an object of its own for the two
        // calls.
        TablesDBAPI api;
        api.releaseGroup(ring(std::string("Mission")));
        api.releaseGroup(ring(std::string("Admin")));
        g_adminReleased = true;
    }
    g_missionAdminDirty = flag;
}

bool TablesManager::isMissionAdminDirty() { return g_missionAdminDirty; }
// Tells which way the latest save that got as far as writing back chose; false before the first
// one.
bool TablesManager::writeBackMode() { return g_writeBackMode; }
