#pragma once
// Reads the records of one mission table (or view) by column name. Column numbers are looked
// up once; a column the table lacks reads as the caller's default and is reported once per
// run, so a bad mission gives one line per missing column, not one per record.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TablesManager;

class MissionTableReader {
public:
    // By table name (its table handle); a table that is not loaded has no records.
    MissionTableReader(TablesManager* tables, const std::string& table);
    // On a handle (a table or a view) that belongs to the named table; the view is closed by
    // the caller.
    MissionTableReader(TablesManager* tables, int32_t handle, const std::string& table);

    int32_t handle() const { return _handle; }
    int32_t count() const;
    // Column names are mostly literals: taken as views, they make no string per read.
    int32_t column(std::string_view name);
    std::string text(int32_t record, std::string_view column, const std::string& def = std::string());
    int32_t integer(int32_t record, std::string_view column, int32_t def = 0);
    float real(int32_t record, std::string_view column, float def = 0.0f);
    bool flag(int32_t record, std::string_view column, bool def = false);

private:
    TablesManager* _tables;
    int32_t _handle;
    std::string _table;
    // The columns asked for so far: a reader asks for the same ones in the same order, record
    // after record, so the search starts after the last one found.
    std::vector<std::pair<std::string, int32_t>> _columns;
    size_t _next = 0;
};

// A view of the records of a table whose column equals a value (case ignored, table order),
// closed when it goes out of scope; no records when the table is not loaded.
class MissionTableSelection {
public:
    MissionTableSelection(TablesManager* tables, const std::string& table, const std::string& column,
                          const std::string& value);
    ~MissionTableSelection();
    MissionTableSelection(const MissionTableSelection&) = delete;
    MissionTableSelection& operator=(const MissionTableSelection&) = delete;

private:
    TablesManager* _tables;
    int32_t _handle;

public:
    MissionTableReader rows;
};

// One line of the mission log (the debugger output, "MissionLoader: " first).
void missionLog(const std::string& text);
