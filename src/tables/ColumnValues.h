#pragma once
// Typed value array of one cached column: one value per record in the kind's own form,
// converted to and from the caller's type on every read and write. Every operation checks
// its index: an index outside 0..count-1 reads and writes nothing and gives false.
#include <cstdint>
#include <memory>
#include <string>

enum ColumnKind : int32_t {
    kKindNone = 0,
    kKindInt = 1,
    kKindString = 2,
    kKindDouble = 3,
    kKindFloat = 4,
    kKindLong = 5,
    kKindBool = 6,
};

// The kind of a library column type (string 0, float 2, int 3, bool 4, reference 5).
int32_t columnKindOfType(int32_t libraryType);

class ColumnValues {
public:
    virtual ~ColumnValues();

    virtual bool getString(int32_t index, std::string& out) const = 0;
    virtual bool getBool(int32_t index, bool& out) const = 0;
    virtual bool getFloat(int32_t index, float& out) const = 0;
    virtual bool getDouble(int32_t index, double& out) const = 0;
    virtual bool getInt(int32_t index, int32_t& out) const = 0;
    virtual bool getLong(int32_t index, int32_t& out) const = 0;
    virtual bool setString(int32_t index, const std::string& value) = 0;
    virtual bool setBool(int32_t index, bool value) = 0;
    virtual bool setFloat(int32_t index, float value) = 0;
    virtual bool setDouble(int32_t index, double value) = 0;
    virtual bool setInt(int32_t index, int32_t value) = 0;
    virtual bool setLong(int32_t index, int32_t value) = 0;
    // Adds the kind's default at the end; returns its index.
    virtual int32_t append() = 0;
    // Room for count values, so that appending that many moves none.
    virtual void reserve(int32_t count) = 0;
    virtual bool remove(int32_t index) = 0;
    virtual int32_t count() const = 0;
    virtual int32_t kind() const = 0;

    // Null for kind 0 or an unknown kind.
    static std::unique_ptr<ColumnValues> create(int32_t kind);

    // The text forms every kind converts through.
    static std::string intToText(int32_t value);
    static int32_t textToInt(const std::string& text);
    static double textToFloating(const std::string& text);
    static std::string floatToText(float value);    // gcvt form, 8 significant digits
    static std::string doubleToText(double value);  // gcvt form, 5 significant digits
    static int32_t truncate(double value);          // toward zero; NaN 0, clamped to 32 bits
    static float narrow(double value);              // out of range: an infinity

protected:
    bool inRange(int32_t index) const { return index >= 0 && index < count(); }
};
