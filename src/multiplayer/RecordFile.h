#pragma once
// The binary file of one record track: framed records and string records, read or written
// through one stream. Reading is confined to a window of the file (the track's section of a
// ".rec"), so a record whose lengths point outside it fails instead of reading a neighbour.
#include <cstdint>
#include <cstdio>
#include <string>

class RecordFile {
public:
    enum Mode { Closed = 0, Reading = 1, Writing = 2 };
    // A record's L counts the time and the message; it is read back as a signed byte.
    static constexpr int kMinLength = 9;
    static constexpr int kMaxLength = 127;
    static constexpr int kMaxMessageBytes = kMaxLength - 8;
    static constexpr int kMaxStringLength = 127;

    RecordFile() = default;
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Input without creating the file; the mode is left as it was on failure.
    bool openRead(const std::string& name);
    // Output, created or emptied.
    bool openWrite(const std::string& name);
    // The mode stays: a failed read is told apart from a closed file by the mode alone.
    void close();

    int mode() const { return _mode; }
    void setMode(int mode) { _mode = mode; }
    const std::string& name() const { return _name; }
    int64_t bytesWritten() const { return _bytesWritten; }
    bool isOpen() const { return _stream != nullptr; }

    void writeString(const std::string& s);
    // The string's length; 0 and an empty string (mode 0) on a failed read.
    int readString(std::string& out);
    void writePlaceholder(int count);
    // Unframed bytes: the sections of a ".rec" that are no records (the index count, a mission).
    void writeBytes(const void* bytes, int64_t count);
    // Overwrites bytes at a position already written (the header of a ".rec").
    bool overwrite(int64_t position, const void* bytes, int64_t count);
    // One framed record; false unless writing. The caller keeps 1 <= n <= kMaxMessageBytes.
    bool writeRecord(double time, const uint8_t* message, int n);

    // Reads L, then the time, message and trailing L into out (at least 136 bytes); L, or 0:
    // at the end of the window with the mode kept, or (mode 0) for a record that does not
    // frame inside the window.
    int readRecord(uint8_t* out);
    // To the start of the record that ends at the current position; false at the window's
    // start (mode kept) or (mode 0) when the bytes there do not frame a record inside it.
    bool stepBack();
    // Past the record that starts at the current position; false (mode 0) when it does not frame.
    bool stepOver();

    // Raw bytes inside the window; false (mode kept) when they are not all there.
    bool read(void* out, int64_t count) { return readBytes(out, count); }

    int64_t tell() const;
    bool seek(int64_t position);
    // Reads are kept within [begin, end); end -1 is the end of the file.
    void setWindow(int64_t begin, int64_t end);
    int64_t windowBegin() const { return _begin; }
    int64_t windowEnd() const { return _end; }
    int64_t fileSize() const { return _size; }

private:
    bool readBytes(void* out, int64_t count);
    bool fail();

    int _mode = Closed;
    std::FILE* _stream = nullptr;
    std::string _name;
    int64_t _bytesWritten = 0;
    int64_t _size = 0;
    int64_t _begin = 0;
    int64_t _end = 0;
};
