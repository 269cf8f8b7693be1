#pragma once
// The program's access layer over the tables database. A table opened by name becomes an
// integer handle (its position in the structure file's "Tables" list plus one); the columns
// a caller needs are added to it and its records copied once into typed arrays; every read
// and write then works on that copy by column and record number. Queries make views with
// handles of their own (2999 plus the view's position). Changes reach the files only when a
// table's group is saved.
//
// Bad handles, columns and record numbers are refused with the operation's failure value
// (false, -1) and logged in the tables log.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "platform/crt.h"
#include "platform/ini.h"

class TableCache;
class TableView;
class CachedColumn;
class ColumnValues;

class TablesManager {
public:
    static constexpr int32_t kViewBase = 2999;
    static constexpr int32_t kMaxTableNumber = kViewBase - 1;
    static constexpr size_t kMaxStringLength = ColumnProp::kMaxStringOut;

    explicit TablesManager(const std::string& structureFile);
    ~TablesManager();
    TablesManager(const TablesManager&) = delete;
    TablesManager& operator=(const TablesManager&) = delete;

    // False (and logged) when the structure file did not load cleanly.
    bool structureLoaded() const { return structureLoaded_; }
    // False (and logged) when the file was not read cleanly; a file that cannot be opened is
    // not loaded either. loadProblem() then says why, for the program's report.
    bool loadData(const std::string& file);
    // A file that may hold only one group's tables (a mission file: "Mission"); tables of other
    // groups in it are not read and the load is not clean.
    bool loadGroupData(const std::string& file, const std::string& group);
    const std::string& loadProblem() const { return loadProblem_; }
    void setPlayerFile(const std::string& path) { playerFile_ = path; }
    const std::string& playerFile() const { return playerFile_; }

    void addGroupFilter(const std::string& group);
    void clearGroupFilter();
    int32_t openTable(const std::string& name, bool excludeListedGroups = false);
    int32_t findTable(const std::string& name) const;  // 0 for an unknown name
    int32_t addColumn(int32_t handle, const std::string& columnName);
    int32_t loadRecords(int32_t handle);
    void closeHandle(int32_t handle);
    std::string readGroup(const std::string& tableName) const;

    int32_t recordCount(int32_t handle) const;
    int32_t addRecord(int32_t handle);
    bool deleteRecord(int32_t handle, int32_t record);

    int32_t findRecordInt(int32_t handle, int32_t column, int32_t value);
    int32_t findRecordString(int32_t handle, int32_t column, const std::string& value);
    int32_t findRecordIntByName(int32_t handle, const std::string& columnName, int32_t value);
    int32_t findRecordStringByName(int32_t handle, const std::string& columnName, const std::string& value);
    int32_t findRecordIntInTable(const std::string& tableName, const std::string& columnName, int32_t value);
    int32_t findRecordStringInTable(const std::string& tableName, const std::string& columnName,
                                    const std::string& value);

    int32_t getColumnIndex(int32_t handle, const std::string& columnName) const;
    int32_t getColumnIndexInTable(const std::string& tableName, const std::string& columnName) const;

    // Readers leave out untouched and give false on a bad handle, column or record; at a
    // position outside a view they store the type's default and give false.
    bool getLong(int32_t handle, int32_t column, int32_t record, int32_t& out) const;
    bool getFloat(int32_t handle, int32_t column, int32_t record, float& out) const;
    bool getString(int32_t handle, int32_t column, int32_t record, std::string& out) const;
    bool getBool(int32_t handle, int32_t column, int32_t record, bool& out) const;
    bool getLongByName(int32_t handle, const std::string& columnName, int32_t record, int32_t& out) const;
    bool getFloatByName(int32_t handle, const std::string& columnName, int32_t record, float& out) const;
    bool getStringByName(int32_t handle, const std::string& columnName, int32_t record, std::string& out) const;
    bool getBoolByName(int32_t handle, const std::string& columnName, int32_t record, bool& out) const;
    bool getLongInTable(const std::string& tableName, const std::string& columnName, int32_t record,
                        int32_t& out) const;
    bool getFloatInTable(const std::string& tableName, const std::string& columnName, int32_t record,
                         float& out) const;
    bool getStringInTable(const std::string& tableName, const std::string& columnName, int32_t record,
                          std::string& out) const;
    bool getBoolInTable(const std::string& tableName, const std::string& columnName, int32_t record,
                        bool& out) const;

    // Writers mark the table modified. A text holding "|" or a line end, or longer than
    // kMaxStringLength (2000) characters, the most the library hands back, is refused and
    // logged: the file could not keep it, or a later load would cut it.
    bool setLong(int32_t handle, int32_t column, int32_t record, int32_t value);
    bool setFloat(int32_t handle, int32_t column, int32_t record, float value);
    bool setString(int32_t handle, int32_t column, int32_t record, const std::string& value);
    bool setBool(int32_t handle, int32_t column, int32_t record, bool value);
    bool setDouble(int32_t handle, int32_t column, int32_t record, double value);
    bool setInt(int32_t handle, int32_t column, int32_t record, int32_t value);
    bool setLongByName(int32_t handle, const std::string& columnName, int32_t record, int32_t value);
    bool setFloatByName(int32_t handle, const std::string& columnName, int32_t record, float value);
    bool setStringByName(int32_t handle, const std::string& columnName, int32_t record, const std::string& value);
    bool setBoolByName(int32_t handle, const std::string& columnName, int32_t record, bool value);
    bool setDoubleByName(int32_t handle, const std::string& columnName, int32_t record, double value);
    bool setStringInTable(const std::string& tableName, const std::string& columnName, int32_t record,
                          const std::string& value);

    // Writes the table's group back into the library and its file (file, or the group's own
    // data file when null). True when there was nothing to save or the file was written.
    // False, with the old file kept, when the library refused a record (it would not fit a
    // line of the file) or the file could not be written.
    bool save(int32_t handle, const char* file, bool stampPlayerFile);
    void releaseGroup(const std::string& group);
    void releaseTables(bool all);
    void releaseAllTables() { releaseTables(true); }

    static void setMissionAdminDirty(bool flag);
    static bool isMissionAdminDirty();
    // Set by save while it writes caches back: true when the saved group is not "Admin".
    static bool writeBackMode();

    // The library object (for the writer tool and tests).
    TablesDBAPI& library() { return api_; }

private:
    TableCache* cacheOf(int32_t handle) const;
    TableView* viewOf(int32_t handle) const;
    bool isTableHandle(int32_t handle) const { return handle > 0 && handle < kViewBase; }
    int32_t openHandleOf(const std::string& tableName) const;
    // The "Group" of the structure file's section of that name; groupOf answers a listed table
    // from groups_ (the reference holds until the next call).
    std::string sectionGroup(const std::string& tableName) const;
    const std::string& groupOf(const std::string& tableName) const;
    void logBad(int line, const std::string& text) const;
    // false when the group's records were let go and could not be read again.
    bool restoreReleasedGroup(const std::string& group);
    // The cached column behind (handle, column), with its table and view; logs and returns null when either is bad.
    CachedColumn* locate(const char* op, int32_t handle, int32_t column, TableCache*& cache, TableView*& view) const;
    int32_t addView(std::unique_ptr<TableView> view);

    template <class T>
    bool read(const char* op, int32_t handle, int32_t column, int32_t record, T& out,
              bool (ColumnValues::*get)(int32_t, T&) const, T none) const;
    template <class T>
    bool write(const char* op, int32_t handle, int32_t column, int32_t record, T value,
               bool (ColumnValues::*set)(int32_t, T));

    std::vector<std::shared_ptr<TableCache>> slots_;
    std::vector<std::unique_ptr<TableView>> views_;
    std::vector<std::string> groupFilter_;
    std::string structureFile_;
    // The structure file as read when the tables were made: table names and groups come from
    // the same reading as the columns, and every table opened asks it for its group.
    plat::ini::View structure_;
    // Table numbers by name, any letter case: looked up for every table a load opens or reads.
    std::unordered_map<std::string, int32_t, plat::crt::NoCaseHash, plat::crt::NoCaseEqual> names_;
    std::vector<std::string> groups_;  // by table number
    TablesDBAPI api_;
    std::string playerFile_;
    std::string loadProblem_;
    bool structureLoaded_ = false;
};
