#pragma once
// The program's one tables database: the tables read from the structure file and the
// procedures that read and write whole files.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "TablesLib/TablesDB/Table.h"
#include "platform/crt.h"

class TablesDB {
public:
    // Created on first use (which also opens the library's log); lives until exit and
    // saves nothing then.
    static TablesDB& instance();
    virtual ~TablesDB();

    // Without regard to case. Logs an error and throws CLBall when there is none.
    Table& findTable(const std::string& tableName);
    // The same lookup without a report.
    Table* lookupTable(const std::string& tableName) const;

    void releaseGroup(const std::string& group);
    // Reads the group's records again from the data files its tables came from; the other
    // tables of those files are read again too, so that none holds its records twice.
    bool reloadGroup(const std::string& group);
    void clear();
    void sortByName();

    bool initFromFile(const std::string& fileName);
    // With onlyGroup given, tables of other groups named in the file are left as they are
    // (and the load reported as not clean): a mission file must not add records that a later
    // save of another group would write into that group's file.
    bool loadData(const std::string& fileName, const std::string& onlyGroup = {});
    // finish(file, text) may extend a file's text (a stamp trailer) before it is written, so
    // the file is replaced once, whole.
    using Finish = std::function<void(const std::string& fileName, std::string& text)>;
    void saveFile(const std::string& fileName, const std::string& group, const Finish& finish = {});
    void saveFileByGroup(const std::string& group, const Finish& finish = {});
    bool checkReferences();

    std::string structureFileName;
    std::vector<std::unique_ptr<Table>> tablesList;

private:
    TablesDB() = default;
    // Tables by name, any letter case: a mission load looks tables up thousands of times.
    // Rebuilt whenever the list's length is not the one indexed.
    mutable std::unordered_map<std::string, Table*, plat::crt::NoCaseHash, plat::crt::NoCaseEqual> byName_;
    mutable size_t indexed_ = 0;
};
