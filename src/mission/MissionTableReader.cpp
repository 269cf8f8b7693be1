/*
 * Reads mission table records through column names, answering with the caller's default whenever
 * the table, the column or the value can't be read. Typed getters go through column(), which looks
 * a name up in the table once and then serves it from the reader's own list. A selection opens a
 * view of matching records, lends it to its reader and closes it at the end of its scope, so the
 * reader must not outlive it.
 */
#include "mission/MissionTableReader.h"

#include <set>

#include "platform/dbg.h"
#include "tables/TablesManager.h"

void missionLog(const std::string& text) { plat::dbg::debugOut("MissionLoader: " + text + "\n"); }

namespace {
// Missing columns already reported, by "table.column".
std::set<std::string>& reported() {
    static std::set<std::string> s;
    return s;
}
}  // namespace

// _handle is declared before rows and so is set first; rows then reads through the finished view.
MissionTableSelection::MissionTableSelection(TablesManager* tables, const std::string& table,
                                             const std::string& column, const std::string& value)
    : _tables(tables),
      _handle(tables && tables->findTable(table) > 0 ? tables->findRecordStringInTable(table, column, value) : -1),
      rows(tables, _handle, table) {}

MissionTableSelection::~MissionTableSelection() {
    if (_handle >= 0) _tables->closeHandle(_handle);
}

MissionTableReader::MissionTableReader(TablesManager* tables, const std::string& table)
    : _tables(tables), _handle(tables ? tables->findTable(table) : -1), _table(table) {}

MissionTableReader::MissionTableReader(TablesManager* tables, int32_t handle, const std::string& table)
    : _tables(tables), _handle(handle), _table(table) {}

// Zero also stands for a failed count, so loops over records simply don't run.
int32_t MissionTableReader::count() const {
    if (!_tables || _handle <= 0) return 0;
    const int32_t n = _tables->recordCount(_handle);
    return n < 0 ? 0 : n;
}

// The search wraps round: with three columns known and the third just found, _next is 3 and the
// first is tried next, (3 + 0) % 3 = 0.
int32_t MissionTableReader::column(std::string_view name) {
    const size_t n = _columns.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (_next + k) % n;
        if (_columns[i].first == name) {
            _next = i + 1;
            return _columns[i].second;
        }
    }
    const std::string columnName(name);
    int32_t c = -1;
    // An empty table is not asked and not reported, but the -1 is still remembered for this
    // reader.
    if (count() > 0) {
        c = _tables->getColumnIndex(_handle, columnName);
        if (c < 0 && reported().insert(_table + "." + columnName).second)
            missionLog("table " + _table + " has no column " + columnName + "; its default is used");
    }
    _columns.emplace_back(columnName, c);
    _next = _columns.size();
    return c;
}

std::string MissionTableReader::text(int32_t record, std::string_view name, const std::string& def) {
    const int32_t c = column(name);
    std::string out = def;
    // Setting the default again discards anything a failed read left in out.
    if (c >= 0 && !_tables->getString(_handle, c, record, out)) out = def;
    return out;
}

int32_t MissionTableReader::integer(int32_t record, std::string_view name, int32_t def) {
    const int32_t c = column(name);
    int32_t out = def;
    if (c >= 0 && !_tables->getLong(_handle, c, record, out)) out = def;
    return out;
}

float MissionTableReader::real(int32_t record, std::string_view name, float def) {
    const int32_t c = column(name);
    float out = def;
    if (c >= 0 && !_tables->getFloat(_handle, c, record, out)) out = def;
    return out;
}

bool MissionTableReader::flag(int32_t record, std::string_view name, bool def) {
    const int32_t c = column(name);
    bool out = def;
    if (c >= 0 && !_tables->getBool(_handle, c, record, out)) out = def;
    return out;
}
