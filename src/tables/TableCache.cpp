/*
 * Copies the wanted columns of one library table into typed arrays and writes them back on
 * request. The constructor finds the table and counts its records, addColumn sets up the columns,
 * and loadRecords fills them, so columns must be added before the load. After that all arrays,
 * origins_ and count_ change together, since a record number is an index into each of them.
 * Changes to values stay in the cache until writeBack hands them to the library.
 */
#include "tables/TableCache.h"

#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "tables/StringScratchRing.h"

namespace {
const char* ring(const std::string& s) { return StringScratchRing::shared().copy(s); }
}  // namespace

TableCache::TableCache(std::string name, std::string group, TablesDBAPI& api)
    : name_(std::move(name)), group_(std::move(group)), api_(api) {
    table_ = api_.findTable(ring(name_));
    columns_.reserve(size_t(api_.columnCount(table_)));  // callers add at most the table's columns
    // The count below is taken from the marked records, so all of them are marked first.
    api_.markAllRecords(table_);
    count_ = api_.countMarkedRecords(table_);
}

// Returns the new column's number, counted from 0 in the order of adding, even when the library
// does not know the column. values may be null after create, which is why the loops over columns
// test it.
int32_t TableCache::addColumn(const std::string& columnName) {
    CachedColumn& column = columns_.emplace_back();
    column.name = columnName;
    // The table was found once, at the cache's making; a missing one is told by name, as before.
    // A column that is there is looked up once; a missing one is reported by both lookups.
    const int found = api_.findColumn(table_, columnName.c_str());
    if (found >= 0) {
        column.libraryColumn = found;
        column.libraryType = api_.getColumnType(table_, found);
    } else if (table_) {
        column.libraryType = api_.getColumnType(table_, columnName.c_str());
        column.libraryColumn = api_.getColumnNumber(table_, columnName.c_str());
    } else {
        column.libraryType = api_.getColumnType(ring(name_), ring(columnName));
        column.libraryColumn = api_.getColumnNumber(ring(name_), ring(columnName));
    }
    column.kind = columnKindOfType(column.libraryType);
    column.values = ColumnValues::create(column.kind);
    return int32_t(columns_.size()) - 1;
}

int32_t TableCache::loadRecords() {
    if (loaded_) return count_;  // a second load would double every column
    loaded_ = true;
    origins_.clear();
    origins_.reserve(size_t(count_ > 0 ? count_ : 0));
    for (CachedColumn& c : columns_)
        if (c.values) c.values->reserve(c.values->count() + count_);
    char text[2001];
    std::string value;  // one buffer for the table's texts on their way into the columns
    for (int32_t r = 0; r < count_; ++r) {
        origins_.push_back(r);
        Record* record = api_.getRecord(table_, r);
        for (CachedColumn& c : columns_) {
            if (!c.values) continue;
            // The value is appended before the record is checked, so a missing record or a refused
            // read leaves a default in place and record r keeps the same index in each column.
            int32_t index = c.values->append();
            if (!record) continue;
            switch (c.libraryType) {
            case 1:
            case 3: {
                int32_t v = 0;
                if (api_.getRecordData(record, c.libraryColumn, 3, &v)) c.values->setLong(index, v);
                break;
            }
            case 2: {
                float v = 0.0f;
                if (api_.getRecordData(record, c.libraryColumn, 2, &v)) c.values->setFloat(index, v);
                break;
            }
            case 4: {
                int8_t v = 0;
                if (api_.getRecordData(record, c.libraryColumn, 4, &v)) c.values->setBool(index, v != 0);
                break;
            }
            case 0:
            case 5:
                // The buffer starts as an empty string for each read, so no text of the previous
                // record or column remains in it.
                text[0] = '\0';
                if (api_.getRecordData(record, c.libraryColumn, 0, text)) {
                    value.assign(text);
                    c.values->setString(index, value);
                }
                break;
            default:
                break;
            }
        }
    }
    return count_;
}

// Adds a default value to each column and, when the table exists, a library record as well. The
// position of that library record is remembered as the origin; if the library adds none, the
// origin is -1 and writeBack will try again.
int32_t TableCache::addRecord() {
    for (CachedColumn& c : columns_)
        if (c.values) c.values->append();
    ++count_;
    int32_t origin = -1;
    if (table_ && api_.addRecord(table_)) origin = api_.countMarkedRecords(table_) - 1;
    origins_.push_back(origin);
    return count_ - 1;
}

// Removes the record from the cache only; the library record goes when writeBack leaves its
// position out of the kept list.
bool TableCache::deleteRecord(int32_t record) {
    if (!validRecord(record)) return false;
    for (CachedColumn& c : columns_)
        if (c.values) c.values->remove(record);
    // origins_ is empty until loadRecords or addRecord has run, so its length is checked
    // separately.
    if (size_t(record) < origins_.size()) origins_.erase(origins_.begin() + record);
    --count_;
    modified_ = true;
    return true;
}

bool TableCache::writeBack(bool appendRecords) {
    if (!table_) return true;
    bool ok = true;
    // Records with no known origin get -1, which makes the loop below add a library record for
    // them.
    origins_.resize(size_t(count_), -1);
    std::vector<int> kept;
    kept.reserve(size_t(count_));
    std::string value;
    for (int32_t r = 0; r < count_; ++r) {
        Record* record = nullptr;
        int32_t position = -1;
        if (!appendRecords) {
            position = origins_[size_t(r)];
            // A position the library no longer has is treated like a missing origin, and a new
            // record is added instead.
            if (position >= 0 && position < api_.countMarkedRecords(table_)) record = api_.getRecord(table_, position);
        }
        if (!record) {
            record = api_.addRecord(table_);
            position = api_.countMarkedRecords(table_) - 1;
        }
        if (!record) {
            ok = false;
            continue;
        }
        for (CachedColumn& c : columns_) {
            if (!c.values) continue;
            // Cleared for each column, so a failed getString hands over an empty text and not the
            // previous column's value.
            value.clear();
            c.values->getString(r, value);
            if (!api_.setRecordData(record, ring(c.name), 0, ring(value))) ok = false;
        }
        kept.push_back(position);
    }
    // With three loaded records and record 1 deleted, kept is {0, 2}; the library then holds two
    // records and the origins become {0, 1}.
    if (!appendRecords) api_.keepRecords(table_, kept);
    // After the rebuild the cached records are the library records 0..count-1.
    for (int32_t r = 0; r < count_; ++r) origins_[size_t(r)] = r;
    return ok;
}

// Names are compared without regard to case; of two columns with the same name the one added first
// is found.
int32_t TableCache::columnIndex(const std::string& columnName) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (tdb::equalsNoCase(columns_[i].name, columnName)) return int32_t(i);
    return -1;
}

CachedColumn* TableCache::column(int32_t number) {
    return number >= 0 && number < int32_t(columns_.size()) ? &columns_[size_t(number)] : nullptr;
}

const CachedColumn* TableCache::column(int32_t number) const {
    return number >= 0 && number < int32_t(columns_.size()) ? &columns_[size_t(number)] : nullptr;
}
