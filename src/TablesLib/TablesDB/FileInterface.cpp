#include "TablesLib/TablesDB/FileInterface.h"

#include <algorithm>
#include <filesystem>

#include "TablesLib/TablesDB/CLBall.h"
#include "TablesLib/TablesDB/TablesText.h"
#include "platform/fs.h"

namespace {
constexpr const char* kTablesModule = "FileInterface.cpp";

// A writer may replace a file only where it could have opened it for writing: an existing
// read-only file or a folder of that name refuses, and so does a missing parent folder.
bool canWrite(const std::string& fileName) {
    if (fileName.empty()) return false;
    std::string resolved = plat::fs::resolve(fileName);
    if (plat::fs::exists(resolved)) {
        if (plat::fs::isDirectory(resolved) || plat::fs::isReadOnly(resolved)) return false;
        return true;
    }
    std::filesystem::path parent = std::filesystem::path(resolved).parent_path();
    return parent.empty() || plat::fs::isDirectory(parent.string());
}
}  // namespace

FileInterface::~FileInterface() {
    // A writer left open by an exception keeps the old file: nothing is committed here.
    open_ = false;
}

bool FileInterface::open(const std::string& fileName, Mode mode) {
    mode_ = mode;
    fileName_ = fileName;
    section_ = kNoSection;
    line_.clear();
    data_.clear();
    pieces_.clear();
    headers_.clear();
    out_.clear();
    next_ = 0;
    current_ = 0;
    open_ = false;
    problem_.clear();
    if (mode == kRead) {
        plat::fs::FileInfo info;
        // Resolved once: the resolved name is read without a second search of its folders.
        const std::string resolved = fileName.empty() ? std::string() : plat::fs::resolve(fileName, info);
        if (fileName.empty() || !info.exists) {
            problem_ = "the file does not exist";
            return false;
        }
        if (!info.regular) {
            problem_ = "it is not a regular file";
            return false;
        }
        if (info.size > kMaxFileBytes) {
            problem_ = "it is too large to read (" + std::to_string(info.size) + " bytes)";
            return false;
        }
        if (!plat::fs::readFile(resolved, data_)) {
            data_.clear();
            problem_ = "it cannot be read";
            return false;
        }
        open_ = true;
        splitLines();
        loadLine(0);
        return true;
    }
    if (!canWrite(fileName)) {
        problem_ = "it cannot be written";
        return false;
    }
    if (mode == kAppend && plat::fs::isRegularFile(fileName) && !plat::fs::readFile(fileName, out_)) return false;
    open_ = true;
    return true;
}

bool FileInterface::close(const std::function<void(std::string&)>& finish) {
    if (!open_) return mode_ == kRead;
    open_ = false;
    if (mode_ == kRead) {
        data_.clear();
        pieces_.clear();
        headers_.clear();
        line_.clear();
        return true;
    }
    if (finish) finish(out_);
    bool ok = plat::fs::writeFileAtomic(fileName_, out_);
    out_.clear();
    return ok;
}

// Lines end at LF or CRLF. A line holds at most kMaxLine characters with its line feed, so
// a longer one is read as several lines, the way a fixed-size line buffer reads it.
void FileInterface::splitLines() {
    size_t n = data_.size();
    // A file stamp trailer ("%s" and four bytes after the last line end) is no line.
    if (n >= 7 && data_[n - 7] == '\n' && data_[n - 6] == '%' && data_[n - 5] == 's') n -= 6;
    size_t p = 0;
    while (p < n) {
        size_t window = std::min(n - p, kMaxLine);
        size_t lf = data_.find('\n', p);
        if (lf != std::string::npos && lf - p < window) {
            size_t len = lf - p;
            if (len > 0 && data_[lf - 1] == '\r') --len;
            pieces_.push_back({p, len});
            p = lf + 1;
        } else if (n - p <= kMaxLine) {
            size_t len = n - p;  // a last line without a line end
            if (len > 0 && data_[n - 1] == '\r') --len;
            pieces_.push_back({p, len});
            p = n;
        } else {
            size_t len = kMaxLine;
            size_t nextP = p + kMaxLine;
            if (data_[p + len - 1] == '\r' && data_[nextP] == '\n') {
                --len;
                ++nextP;
            }
            pieces_.push_back({p, len});
            p = nextP;
        }
        if (pieces_.back().length > 0 && data_[pieces_.back().offset] == '[') headers_.push_back(pieces_.size() - 1);
    }
}

void FileInterface::loadLine(size_t index) {
    if (index < pieces_.size()) {
        line_.assign(data_, pieces_[index].offset, pieces_[index].length);
        next_ = index + 1;
        current_ = index;
    } else {
        line_.clear();
        next_ = pieces_.size();
        current_ = pieces_.size();
    }
}

bool FileInterface::atSectionEnd() const {
    if (!open_ || mode_ != kRead || current_ >= pieces_.size()) return true;
    return !line_.empty() && line_[0] == '[';
}

size_t FileInterface::lineNumber() const { return current_ < pieces_.size() ? current_ + 1 : 0; }

void FileInterface::readLine() {
    if (!open_ || mode_ != kRead) {
        line_.clear();
        return;
    }
    loadLine(next_);
}

void FileInterface::findSection(const std::string& name) {
    if (!open_ || mode_ != kRead) return;
    std::string found;
    for (size_t h : headers_) {
        std::string_view piece(data_.data() + pieces_[h].offset, pieces_[h].length);
        size_t close = piece.rfind(']');
        std::string_view header = (close == std::string_view::npos || close == 0) ? piece.substr(1)
                                                                                 : piece.substr(1, close - 1);
        if (tdb::equalsNoCase(header, name)) {
            section_ = name.substr(0, kMaxName);
            loadLine(h + 1);
            return;
        }
    }
    loadLine(pieces_.size());
    throw CLBall(TABLES_LOG(kTablesError, tdb::join({"Section ", name, " not found at file ", fileName_, "."})));
}

std::string FileInterface::readValue(const std::string& key) { return std::string(readValueView(key)); }

std::string_view FileInterface::readValueView(std::string_view key) {
    if (line_.empty() || current_ >= pieces_.size()) return {};
    size_t eq = line_.find('=');
    if (eq == std::string::npos) return {};
    if (!tdb::equalsNoCase(std::string_view(line_).substr(0, eq), key)) return {};
    // line_ is a copy of the piece: the view goes into data_, which outlives the next line.
    const Piece& piece = pieces_[current_];
    std::string_view value(data_.data() + piece.offset + eq + 1, piece.length - eq - 1);
    readLine();
    return value;
}

void FileInterface::writeSection(const std::string& name) {
    section_ = name.substr(0, kMaxName);
    if (!open_ || mode_ == kRead) return;
    out_ += '[';
    out_ += name;
    out_ += "];_______________________________________\r\n";
}

void FileInterface::writeValue(const std::string& key, const std::string& value) {
    if (!open_ || mode_ == kRead) return;
    out_ += key;
    out_ += '=';
    out_ += value;
    out_ += "\r\n";
}
