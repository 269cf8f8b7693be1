/*
 * Builds lists of matching record numbers and reads or writes the table through them. A query
 * scans either a whole column or the records of an existing view, and gives a new view that shares
 * the same table cache. Accessors turn a position into a record number and pass it to the column's
 * value array, so a write through a view changes the table itself. The lists are not refreshed
 * when values change later.
 */
#include "tables/TableView.h"

#include "TablesLib/TablesDB/TablesText.h"
#include "tables/TableCache.h"

namespace {
// Gives null both for an unknown column and for one without values, so callers need to test only
// one pointer.
ColumnValues* valuesOf(TableCache& table, int32_t column) {
    CachedColumn* c = table.column(column);
    return c ? c->values.get() : nullptr;
}
}  // namespace

TableView::TableView(std::shared_ptr<TableCache> table, std::vector<int32_t> entries)
    : table_(std::move(table)), entries_(std::move(entries)) {}

// Compares through getLong, so any column type can be searched by its whole-number form. Records
// are visited from 0 upwards, which leaves the entries in ascending order. No match gives an empty
// view; null is kept for a column that can't be searched.
std::unique_ptr<TableView> TableView::queryInt(const std::shared_ptr<TableCache>& table, int32_t column,
                                               int32_t value) {
    ColumnValues* values = valuesOf(*table, column);
    if (!values) return nullptr;
    std::vector<int32_t> entries;
    int32_t v = 0;
    for (int32_t r = 0; r < values->count(); ++r)
        if (values->getLong(r, v) && v == value) entries.push_back(r);
    return std::make_unique<TableView>(table, std::move(entries));
}

std::unique_ptr<TableView> TableView::queryString(const std::shared_ptr<TableCache>& table, int32_t column,
                                                  const std::string& value) {
    ColumnValues* values = valuesOf(*table, column);
    if (!values) return nullptr;
    std::vector<int32_t> entries;
    std::string v;
    for (int32_t r = 0; r < values->count(); ++r)
        if (values->getString(r, v) && tdb::equalsNoCase(v, value)) entries.push_back(r);
    return std::make_unique<TableView>(table, std::move(entries));
}

// Searches only the records of this view and keeps their order. The entries of the new view are
// table record numbers, not positions in this one: with entries {2, 5, 7} and a match at position
// 1, the result holds 5.
std::unique_ptr<TableView> TableView::queryInt(int32_t column, int32_t value) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (!values) return nullptr;
    std::vector<int32_t> entries;
    int32_t v = 0;
    for (int32_t r : entries_)
        if (values->getLong(r, v) && v == value) entries.push_back(r);
    return std::make_unique<TableView>(table_, std::move(entries));
}

std::unique_ptr<TableView> TableView::queryString(int32_t column, const std::string& value) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (!values) return nullptr;
    std::vector<int32_t> entries;
    std::string v;
    for (int32_t r : entries_)
        if (values->getString(r, v) && tdb::equalsNoCase(v, value)) entries.push_back(r);
    return std::make_unique<TableView>(table_, std::move(entries));
}

// The position is checked before entries_ is indexed; a failure in any of the three tests leaves
// the type's default in out.
bool TableView::getString(int32_t column, int32_t position, std::string& out) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (values && validPosition(position) && values->getString(entries_[size_t(position)], out)) return true;
    out.clear();
    return false;
}

bool TableView::getBool(int32_t column, int32_t position, bool& out) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (values && validPosition(position) && values->getBool(entries_[size_t(position)], out)) return true;
    out = false;
    return false;
}

bool TableView::getFloat(int32_t column, int32_t position, float& out) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (values && validPosition(position) && values->getFloat(entries_[size_t(position)], out)) return true;
    out = 0.0f;
    return false;
}

bool TableView::getLong(int32_t column, int32_t position, int32_t& out) const {
    ColumnValues* values = valuesOf(*table_, column);
    if (values && validPosition(position) && values->getLong(entries_[size_t(position)], out)) return true;
    out = 0;
    return false;
}

// The same name is used for the view's method and for the one called on the values, so a setter
// added here must exist under that name in ColumnValues.
#define VIEW_SETTER(Name, Type)                                                               \
    bool TableView::Name(int32_t column, int32_t position, Type value) {                      \
        ColumnValues* values = valuesOf(*table_, column);                                     \
        return values && validPosition(position) && values->Name(entries_[size_t(position)], value); \
    }
VIEW_SETTER(setString, const std::string&)
VIEW_SETTER(setBool, bool)
VIEW_SETTER(setFloat, float)
VIEW_SETTER(setDouble, double)
VIEW_SETTER(setInt, int32_t)
VIEW_SETTER(setLong, int32_t)
#undef VIEW_SETTER

bool TableView::deleteEntry(int32_t position) {
    if (!validPosition(position)) return false;
    int32_t record = entries_[size_t(position)];
    table_->deleteRecord(record);
    // The table has closed the gap, so the records after it are now one lower. Deleting position 1
    // of {2, 5, 7} removes record 5 and leaves {2, 6}. This relies on ascending entries, as the
    // queries produce them; a list passed to the constructor must be ascending too.
    for (size_t p = size_t(position) + 1; p < entries_.size(); ++p) --entries_[p];
    entries_.erase(entries_.begin() + position);
    return true;
}

int32_t TableView::columnIndex(const std::string& columnName) const { return table_->columnIndex(columnName); }

// A false flag is ignored, so a view can set the table's modified mark but not clear it.
void TableView::markModified(bool flag) {
    if (flag) table_->setModified(true);
}
