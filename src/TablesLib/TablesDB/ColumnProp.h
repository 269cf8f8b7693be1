#pragma once
// One column of a table: its name, type text, default, the two kept flags and, for a
// reference column, the table and column it points to.
#include <string>
#include <string_view>

class Table;

// Column types as derived from the type text (letter case counts).
enum ColumnType : int {
    kColumnNoType = 0,
    kColumnString = 1,
    kColumnInt = 2,
    kColumnBool = 3,
    kColumnFloat = 4,
    kColumnReference = 5,
};

// Forms in which callers hand values in and out of the library.
enum OutputType : int {
    kOutputString = 0,     // reading: 2000 characters and a NUL
    kOutputNone = 1,       // reading stores nothing, writing fails
    kOutputFloat = 2,      // 32-bit float
    kOutputInt = 3,        // 32-bit signed integer
    kOutputFlag = 4,       // one byte
    kOutputRecordPos = 5,  // 32-bit position of the referenced record, -1 for none; reading only
};

class ColumnProp {
public:
    static constexpr size_t kMaxToken = 64;       // required tokens are shorter than this
    static constexpr size_t kMaxStringOut = 2000;  // characters handed out as a string

    // Fills the column from a column property text; errors are logged. Returns false when a
    // required token was missing or too long.
    bool parse(std::string_view text);
    std::string format() const;

    static int typeOfText(const std::string& typeText);
    // The output type of the column type: string 0, int 3, bool 4, float 2, reference 5; -1 else.
    static int outputTypeOf(int columnType);

    // Derives the type again, binds a reference, repairs a bad default. False when a
    // reference could not be bound.
    bool check(const std::string& tableName);
    bool resolveReference();
    bool validateValue(const std::string& value, const std::string& tableName) const;
    // False when the location is missing or the output type unknown.
    bool convertDataByOutputItem(const std::string& value, int outputType, void* location) const;

    std::string name;
    std::string typeText;
    std::string defaultValue;
    int visible = 1;
    int flag = 0;
    std::string sixthText = "?";
    int columnType = kColumnNoType;
    Table* referencedTable = nullptr;
    int referencedColumn = 0;
};
