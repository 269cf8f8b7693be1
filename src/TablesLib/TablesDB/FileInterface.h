#pragma once
// Sequential line reader and writer of the tables files. Reading takes a value only from the
// line the reader stands on; writing collects the file and replaces it in one rename at close,
// so a failed or interrupted save leaves the previous file whole.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class FileInterface {
public:
    enum Mode { kRead, kWrite, kAppend };

    // Characters of one line, its line feed included. Files of the original form never pass 1999,
    // but values up to the string limits of the manager must read back whole, so the bound is wider.
    static constexpr size_t kMaxLine = 65535;
    static constexpr size_t kMaxName = 255;        // current section name kept
    static constexpr int64_t kMaxFileBytes = int64_t(256) << 20;  // larger files read as empty
    static constexpr const char* kNoSection = "NoSection !!!!!!!!!!";

    FileInterface() = default;
    ~FileInterface();  // an unclosed writer discards what it collected
    FileInterface(const FileInterface&) = delete;
    FileInterface& operator=(const FileInterface&) = delete;

    // False when the file cannot be opened; it then reads as empty and takes no writes, and
    // problem() says why. Only a regular file is read (a pipe or device could block).
    bool open(const std::string& fileName, Mode mode);
    const std::string& problem() const { return problem_; }
    // For a writer: false when the file could not be replaced (nothing changed on disk).
    // finish, when given, may extend the collected text (a trailer) before the one replacement.
    bool close(const std::function<void(std::string&)>& finish = {});
    bool isOpen() const { return open_; }

    void readLine();
    // True at the end of the file or on a section header line.
    bool atSectionEnd() const;
    // 1-based number of the current line in the file; 0 past the end.
    size_t lineNumber() const;
    // Throws CLBall (after logging) when the section is not in the file.
    void findSection(const std::string& name);
    // The value when the current line's key equals key (then moves on), else "" (stays).
    std::string readValue(const std::string& key);
    // The same as a view into the file's text, valid until the reader is closed or opened again.
    std::string_view readValueView(std::string_view key);

    void writeSection(const std::string& name);
    void writeValue(const std::string& key, const std::string& value);

    const std::string& fileName() const { return fileName_; }
    const std::string& currentSection() const { return section_; }
    const std::string& currentLine() const { return line_; }
    Mode mode() const { return mode_; }

private:
    void splitLines();
    void loadLine(size_t index);

    Mode mode_ = kRead;
    std::string problem_;
    bool open_ = false;
    std::string fileName_;
    std::string section_ = kNoSection;
    std::string line_;

    // Reading: the whole file, its line pieces and the positions of its header lines.
    std::string data_;
    struct Piece {
        size_t offset;
        size_t length;
    };
    std::vector<Piece> pieces_;
    std::vector<size_t> headers_;
    size_t next_ = 0;     // index of the piece after the current line
    size_t current_ = 0;  // index of the current line; the piece count past the end

    // Writing: the text collected so far.
    std::string out_;
};
