/*
 * Parses, repairs and checks the description of a table column and converts its stored text into
 * binary values. parse() only splits the text and derives a type; check() comes later, when the
 * referenced tables can be found through TablesDB, and binds references and mends defaults.
 * Repairs change typeText and defaultValue themselves, so format() writes out the mended column.
 * validateValue() and convertDataByOutputItem() rely on the type and the reference settled before.
 */
#include "TablesLib/TablesDB/ColumnProp.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/Table.h"
#include "TablesLib/TablesDB/TablesDB.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "platform/crt.h"

namespace {
constexpr const char* kTablesModule = "ColumnProp.cpp";

// Out-of-range doubles become infinities explicitly rather than through an undefined cast.
float narrow(double d) {
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    // For example 1e39, above the largest float of about 3.4e38, becomes infinity.
    if (d > double(FLT_MAX)) return std::numeric_limits<float>::infinity();
    if (d < -double(FLT_MAX)) return -std::numeric_limits<float>::infinity();
    return float(d);
}
}  // namespace

int ColumnProp::typeOfText(const std::string& typeText) {
    if (typeText == "string") return kColumnString;
    if (typeText == "int") return kColumnInt;
    if (typeText == "bool") return kColumnBool;
    if (typeText == "float") return kColumnFloat;
    // Any other text is taken as a reference, including a misspelled type or "Int" with a capital;
    // resolveReference() later finds the table or turns the column into a string.
    return kColumnReference;
}

int ColumnProp::outputTypeOf(int columnType) {
    switch (columnType) {
    case kColumnString: return kOutputString;
    case kColumnInt: return kOutputInt;
    case kColumnBool: return kOutputFlag;
    case kColumnFloat: return kOutputFloat;
    case kColumnReference: return kOutputRecordPos;
    default: return -1;
    }
}

// Reads up to six fields in order: "speed,float,0,1,0,x" gives name "speed", type float, default
// "0", visible 1, flag 0 and sixth text "x". All fields are reset first, so an object can be used
// again. Parsing goes on after a bad token, so one call reports every bad field.
bool ColumnProp::parse(std::string_view text) {
    name.clear();
    typeText.clear();
    defaultValue.clear();
    visible = 1;
    flag = 0;
    sixthText.assign(1, '?');
    referencedTable = nullptr;
    referencedColumn = 0;
    // The tokens are views into text, so what is kept must be copied into the fields before
    // returning.
    thread_local std::vector<std::string_view> tokens;  // a file's structure parses column after column
    tdb::splitTokens(text, ',', tokens);
    size_t t = 0;
    bool ok = true;
    // A missing or too long token is reported and the field keeps its start value; a too
    // long token is still used up, so the next token goes to the next field.
    auto required = [&](std::string& field, const char* what) {
        if (t < tokens.size() && tokens[t].size() < kMaxToken) {
            field.assign(tokens[t]);
            ++t;
            return true;
        }
        if (t < tokens.size()) ++t;
        std::string message = "Invalid token for ";
        message += what;
        TABLES_LOG(kTablesError, message);
        ok = false;
        return false;
    };
    required(name, "_Name");
    required(typeText, "_ColumnType");
    required(defaultValue, "_DefaultValue");
    std::string visibleToken;
    // Any token but "1" hides the column, while a missing or too long one leaves it visible.
    if (required(visibleToken, "_Visible")) visible = visibleToken == "1" ? 1 : 0;
    // The last two fields are optional: without them flag stays 0 and sixthText stays "?", and the
    // result is still true. A sixth token that is too long is ignored without a message.
    if (t < tokens.size()) {
        flag = tokens[t] == "1" ? 1 : 0;
        ++t;
        if (t < tokens.size() && tokens[t].size() < kMaxToken) sixthText.assign(tokens[t]);
    }
    columnType = typeOfText(typeText);
    return ok;
}

// Writes the fields in the order parse() reads them; a change to one needs the same change in the
// other.
std::string ColumnProp::format() const {
    return name + "," + typeText + "," + defaultValue + "," + std::to_string(visible) + "," + std::to_string(flag) +
           "," + sixthText;
}

bool ColumnProp::check(const std::string& tableName) {
    columnType = typeOfText(typeText);
    // On false the column has already been turned into a string column, so it remains usable, but
    // its default has not been checked in this call.
    if (columnType == kColumnReference && !resolveReference()) return false;
    // validateValue() stands first so that a bad string default is logged too; only int, bool and
    // float defaults are replaced, since "0" is valid for each of them.
    if (!validateValue(defaultValue, tableName) &&
        (columnType == kColumnInt || columnType == kColumnBool || columnType == kColumnFloat)) {
        TABLES_LOG(kTablesWarning, "Default value of field \"" + name + "\" changed to \"0\"");
        defaultValue.assign(1, '0');
    }
    return true;
}

// Binds a type text of the form "table:column" or just "table". The short form is completed in
// typeText, so the next check finds the column named outright. If binding fails, the column
// becomes a string and the result is false.
bool ColumnProp::resolveReference() {
    TablesDB& db = TablesDB::instance();
    auto becomeString = [&]() {
        TABLES_LOG(kTablesError, "Invalid column type \"" + typeText + "\". This type changed to string");
        typeText = "string";
        columnType = kColumnString;
        referencedTable = nullptr;
        referencedColumn = 0;
        return false;
    };
    // Splits at the last colon, so "a:b:c" means column "c" of table "a:b".
    size_t colon = typeText.rfind(':');
    if (colon != std::string::npos) {
        try {
            // A CLBall from either lookup ends here and does not reach the caller; the reference
            // is set only after both have succeeded.
            Table& table = db.findTable(typeText.substr(0, colon));
            int column = table.tableStruct.getColumnNumber(typeText.substr(colon + 1));
            referencedTable = &table;
            referencedColumn = column;
            return true;
        } catch (const CLBall&) {
            return becomeString();
        }
    }
    Table* table = nullptr;
    try {
        table = &db.findTable(typeText);
    } catch (const CLBall&) {
        return becomeString();
    }
    // A table without columns has nothing a reference could hold.
    if (table->tableStruct.columns.empty()) return becomeString();
    referencedTable = table;
    try {
        // Without a named column, one with the same name as this column is preferred: column
        // "owner" of type "units" becomes "units:owner". If the table has none, its first column
        // is used.
        referencedColumn = table->tableStruct.getColumnNumber(name);
        TABLES_LOG(kTablesWarning, "Column type \"" + typeText + "\" changed to \"" + typeText + ":" + name + "\"");
        typeText += ":" + name;
    } catch (const CLBall&) {
        referencedColumn = 0;
        const std::string& first = table->tableStruct.columns[0].name;
        // Both messages must be logged before typeText is extended, as the second shows the old
        // and the new text.
        TABLES_LOG(kTablesWarning, "ReferencedColumn \"" + name + "\" not found. Changed to \"" + first + "\"");
        TABLES_LOG(kTablesWarning, "Column type \"" + typeText + "\" changed to \"" + typeText + ":" + first + "\"");
        typeText += ":" + first;
    }
    return true;
}

bool ColumnProp::validateValue(const std::string& value, const std::string& tableName) const {
    const char* prefix = "";
    switch (columnType) {
    case kColumnString:
        if (value.find('|') == std::string::npos) return true;
        break;
    case kColumnInt:
        // The parser's 0 could mean a real zero or unreadable text, so a zero is accepted only
        // when spelled exactly "0". The float case has the same problem and lists its accepted
        // spellings of zero.
        if (value == "0" || plat::crt::parseInt(value.c_str()) != 0) return true;
        prefix = "Wrong int value ";
        break;
    case kColumnBool:
        if (value == "0" || value == "1") return true;
        prefix = "Wrong bool value ";
        break;
    case kColumnFloat:
        // "0." is how the tables manager's own caches write a zero back (the gcvt form).
        if (value == "0" || value == "0." || value == "-0." || value == "0.000000" || value == "-0.000000" ||
            plat::crt::parseDouble(value.c_str()) != 0.0)
            return true;
        prefix = "Wrong float value ";
        break;
    case kColumnReference:
        // A reference to a record that does not exist is only warned about and still counts as
        // valid. The column's own default is not looked up, so it may point nowhere without a
        // message.
        if (value != defaultValue && referencedTable && !referencedTable->findRecord(referencedColumn, value))
            TABLES_LOG(kTablesWarning, "Unlinked data at table \"" + tableName + " \" for field \"" + name +
                                           "\" of type \"" + typeText + "\" : value=\"" + value + "\"");
        return true;
    default:
        prefix = "Wrong value - NO COLUMN TYPE ";
        break;
    }
    TABLES_LOG(kTablesWarning, std::string(prefix) + "at table \"" + tableName + "\" for field \"" + name +
                                   "\" of type \"" + typeText + "\" : value=\"" + value + "\"");
    return false;
}

// Writes the value in the binary form of outputType. Numbers are copied with memcpy, so location
// needs no particular alignment, but the caller must provide enough room for the chosen form.
bool ColumnProp::convertDataByOutputItem(const std::string& value, int outputType, void* location) const {
    if (!location) return false;
    switch (outputType) {
    case kOutputString: {
        // Longer text is cut at 2000 characters; the NUL then lands at index 2000, so the buffer
        // needs 2001 bytes.
        size_t n = std::min(value.size(), kMaxStringOut);
        char* out = static_cast<char*>(location);
        std::memcpy(out, value.data(), n);
        out[n] = '\0';
        return true;
    }
    case kOutputNone:
        return true;
    case kOutputFloat: {
        float f = narrow(plat::crt::parseDouble(value.c_str()));
        std::memcpy(location, &f, sizeof f);
        return true;
    }
    case kOutputInt: {
        int32_t i = plat::crt::parseInt(value.c_str());
        std::memcpy(location, &i, sizeof i);
        return true;
    }
    case kOutputFlag: {
        // One byte is written, so whatever lies next to the flag in the caller's record stays
        // untouched.
        int8_t b = int8_t(plat::crt::parseInt(value.c_str()));
        std::memcpy(location, &b, sizeof b);
        return true;
    }
    case kOutputRecordPos: {
        // Gives a position, not the text; -1 if no table is bound.
        int32_t pos = referencedTable ? referencedTable->findRecordIndexByKey(value) : -1;
        std::memcpy(location, &pos, sizeof pos);
        return true;
    }
    default:
        return false;
    }
}
