/*
 * Reads and edits INI text through two separate paths. A read builds a View, which resolves the
 * file name, compares the file's status with a cached parse and parses again only when they
 * differ; the View then answers from that immutable snapshot, even if the file changes meanwhile.
 * A write bypasses the parsed form: it edits the file's own lines, so comments, order and
 * unrelated entries survive, replaces the file, and drops the cached parse. The cache and the
 * table of resolved names are shared between threads under one mutex.
 */
#include "platform/ini.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/sys.h"

namespace plat::ini {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// One section as read. A key that occurs twice stays twice in entries, so a listing shows both,
// while a lookup through index reaches just the first.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;  // key verbatim, value cooked
    std::unordered_map<std::string, size_t, crt::NoCaseHash, crt::NoCaseEqual> index;  // key -> first entry
};

// Immutable once parse() returns it, so readers need no lock. The index holds positions rather
// than pointers because sections may move in memory while the vector grows.
struct Parsed {
    std::vector<Section> sections;
    std::unordered_map<std::string, size_t, crt::NoCaseHash, crt::NoCaseEqual> index;  // name -> first section
    const Section* find(const char* name) const {
        auto it = index.find(std::string_view(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
};

namespace {

// Splits into lines at LF, dropping one CR before it.
std::vector<std::string> splitLines(const std::string& text) {
    // A final line break adds no empty line: "a\r\nb\n" gives "a" and "b". Writing the lines back
    // therefore does not grow the file by a blank line each time.
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find('\n', i);
        size_t end = j == std::string::npos ? text.size() : j;
        size_t len = end - i;
        if (len > 0 && text[end - 1] == '\r') --len;
        lines.emplace_back(text, i, len);
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return lines;
}

// The section name of a header line, or false when the line is not a header.
bool headerName(const std::string& line, std::string& name) {
    size_t p = 0;
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p >= line.size() || line[p] != '[') return false;
    // The last "]" closes the name and what follows it is ignored: "[a]b] x" gives "a]b".
    size_t close = line.rfind(']');
    if (close == std::string::npos || close < p) name = line.substr(p + 1);  // unclosed: to the end
    else name = line.substr(p + 1, close - p - 1);
    return true;
}

// Key (verbatim, leading blanks skipped) of a key line; false for comments and lines without "=".
bool keyOf(const std::string& line, std::string& key, size_t* eq = nullptr) {
    size_t p = 0;
    while (p < line.size() && isBlank(line[p])) ++p;
    if (p >= line.size() || line[p] == ';' || line[p] == '[') return false;
    // The first "=" splits the line, so "a=b=c" has key "a" and value "b=c". Blanks before the "="
    // stay part of the key.
    size_t e = line.find('=', p);
    if (e == std::string::npos) return false;
    key = line.substr(p, e - p);
    if (eq) *eq = e;
    return true;
}

// Trims blanks first and then removes one matching pair of quotes, so blanks inside the quotes
// survive: `= " x " ` gives " x " with its blanks. A lone quote character is kept, as the pair
// needs at least two characters.
std::string cookValue(const std::string& line, size_t eq) {
    size_t b = eq + 1;
    size_t e = line.size();
    while (b < e && isBlank(line[b])) ++b;
    while (e > b && isBlank(line[e - 1])) --e;
    if (e - b >= 2 && (line[b] == '"' || line[b] == '\'') && line[e - 1] == line[b]) {
        ++b;
        --e;
    }
    return line.substr(b, e - b);
}

std::shared_ptr<const Parsed> parse(const std::string& text) {
    auto out = std::make_shared<Parsed>();
    Section* cur = nullptr;
    for (const std::string& line : splitLines(text)) {
        std::string name;
        if (headerName(line, name)) {
            auto it = out->index.find(name);
            if (it == out->index.end()) {
                out->index.emplace(name, out->sections.size());
                out->sections.push_back(Section{name, {}, {}});
                // push_back may move the sections, so cur has to be taken again from the vector
                // here.
                cur = &out->sections.back();
            } else {
                cur = &out->sections[it->second];  // a repeated header continues the first
            }
            continue;
        }
        std::string key;
        size_t eq = 0;
        // Entries above the first header belong to no section and are dropped.
        if (!cur || !keyOf(line, key, &eq)) continue;
        // The index entry must come first: it needs the position before entries grows, and the
        // next line moves key away.
        cur->index.emplace(key, cur->entries.size());  // keeps the first occurrence
        cur->entries.emplace_back(std::move(key), cookValue(line, eq));
    }
    return out;
}

// Parsed files by resolved path, revalidated on every call by mtime, size and inode.
struct CacheEntry {
    int64_t mtime = 0;
    int64_t size = 0;
    uint64_t ino = 0;
    uint64_t dev = 0;
    std::shared_ptr<const Parsed> parsed;
};
// Guards g_cache, g_named and g_nextNamed. It is not recursive, so resolveNamed() and
// forgetResolved(), which lock it themselves, must not be called with it held.
std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;
constexpr size_t kMaxCached = 64;

// The recent resolutions of settings files' names as callers give them, with the working folder
// they were resolved in. A layout reads hundreds of keys of one file by a name whose case differs
// from the folders' ("Menu/DAT/" for Menu/Dat): resolved afresh, each read walked and matched the
// folders again, some six status calls. A name seen before is checked with one status call on
// what it resolved to, and resolved afresh when that is gone.
struct Named {
    std::string input, base, path;
};
std::vector<Named> g_named;
size_t g_nextNamed = 0;
constexpr size_t kMaxNamed = 16;

std::string resolveNamed(const char* file, fs::FileInfo& info) {
    // The same relative name means another file in another working folder, so the folder is part
    // of the match. A name with a leading "/" does not depend on it.
    const std::string base = file[0] == '/' ? std::string() : sys::workingDir();
    std::string known;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        for (const Named& n : g_named)
            if (n.input == file && n.base == base) known = n.path;
    }
    if (!known.empty() && fs::resolve(known, info) == known && info.exists) return known;
    std::string path = fs::resolve(file, info);
    // Names of absent files are not remembered, so a file created later is found by a fresh
    // resolution.
    if (info.exists) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        Named n{file, base, path};
        // Once the table is full the slots are replaced in turn: with 16 names held, the next new
        // one takes slot 0, the one after it slot 1.
        if (g_named.size() < kMaxNamed) g_named.push_back(std::move(n));
        else g_named[g_nextNamed++ % kMaxNamed] = std::move(n);
    }
    return path;
}

// Returns the current parse of the file, or null when the name is empty or the file is absent, not
// regular or unreadable. The lock is held through reading and parsing, so threads asking for the
// same changed file do not parse it twice.
std::shared_ptr<const Parsed> load(const char* file) {
    if (!file || !*file) return nullptr;
    fs::FileInfo info;
    std::string path = resolveNamed(file, info);
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (!info.exists || !info.regular) {
        g_cache.erase(path);
        return nullptr;
    }
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.mtime == info.mtimeNs && it->second.size == info.size &&
        it->second.ino == info.inode && it->second.dev == info.device)
        return it->second.parsed;
    std::string text;
    if (!fs::readFile(path, text)) {
        g_cache.erase(path);
        return nullptr;
    }
    // Emptying the whole cache at the limit is harmless to existing Views, since each shares
    // ownership of its own parse.
    if (g_cache.size() >= kMaxCached) g_cache.clear();
    // The status was taken before the read. If the file changes in between, the entry carries the
    // older stamp and the next call sees a difference and reads again.
    CacheEntry e{info.mtimeNs, info.size, info.inode, info.device, parse(text)};
    g_cache[path] = e;
    return e.parsed;
}

void forgetResolved(const std::string& resolvedPath) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.erase(resolvedPath);
}

// Requires size of at least 1, as size - 1 would wrap at 0; the callers check this. "hello" into 4
// bytes stores "hel" and a NUL and returns 3.
uint32_t copyOut(const std::string& s, char* buf, uint32_t size) {
    size_t n = s.size() < size_t(size - 1) ? s.size() : size_t(size - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return uint32_t(n);
}

// Names each NUL-terminated plus a final NUL; size-2 when the list does not fit.
template <class Names>
uint32_t copyList(const Names& names, char* buf, uint32_t size) {
    std::string all;
    for (const std::string& n : names) {
        all += n;
        all.push_back('\0');
    }
    if (size < 2) {
        buf[0] = '\0';
        return 0;
    }
    if (all.size() + 1 <= size) {
        std::memcpy(buf, all.data(), all.size());
        buf[all.size()] = '\0';
        if (all.empty() && size > 1) buf[1] = '\0';
        return uint32_t(all.size());
    }
    // "ab" and "c" make 5 bytes and need 6 with the final NUL. With size 5, the first 3 bytes are
    // copied, two NULs follow, and 3 is returned; the last name may be cut in the middle.
    std::memcpy(buf, all.data(), size - 2);
    buf[size - 2] = '\0';
    buf[size - 1] = '\0';
    return size - 2;
}

// Lets copyList() walk a section's keys without copying them into a vector. The section must
// outlive it.
struct KeyNames {
    const Section* s;
    struct It {
        const std::pair<std::string, std::string>* p;
        const std::string& operator*() const { return p->first; }
        It& operator++() { ++p; return *this; }
        bool operator!=(const It& o) const { return p != o.p; }
    };
    It begin() const { return It{s->entries.data()}; }
    It end() const { return It{s->entries.data() + s->entries.size()}; }
};

// Accepts a null section, so a failed find() can be passed straight in. The pointer is good only
// while the parse that owns the section lives.
const std::string* valueOf(const Section* s, const char* key) {
    if (!s) return nullptr;
    auto it = s->index.find(std::string_view(key));
    return it == s->index.end() ? nullptr : &s->entries[it->second].second;
}

bool hasLineBreak(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

View::View(const char* file) : _parsed(load(file)) {}

uint32_t View::getSectionNames(char* buf, uint32_t size) const {
    if (!buf || size == 0) return 0;
    std::vector<std::string> names;
    if (_parsed)
        for (const Section& s : _parsed->sections) names.push_back(s.name);
    return copyList(names, buf, size);
}

uint32_t View::getString(const char* section, const char* key, const char* def, char* buf, uint32_t size) const {
    if (!buf || size == 0) return 0;
    // A null section asks for the list of section names, and below, a null key asks for the
    // section's keys; an unknown section gives an empty list, not the default.
    if (!section) return getSectionNames(buf, size);
    const Section* s = _parsed ? _parsed->find(section) : nullptr;
    if (!key) {
        if (!s) return copyList(std::vector<std::string>{}, buf, size);
        return copyList(KeyNames{s}, buf, size);
    }
    if (const std::string* v = valueOf(s, key)) return copyOut(*v, buf, size);
    return copyOut(def ? def : "", buf, size);  // the default verbatim, trailing blanks kept
}

// Unlike the buffer form, a null section or key gives the default here instead of a list.
std::string View::getString(const char* section, const char* key, const char* def) const {
    const Section* s = section && _parsed ? _parsed->find(section) : nullptr;
    if (const std::string* v = key ? valueOf(s, key) : nullptr) return *v;
    return def ? def : "";
}

// The result carries the signed number's bits: a default of -1 comes back as 0xFFFFFFFF.
uint32_t View::getInt(const char* section, const char* key, int32_t def) const {
    if (!section || !key) return uint32_t(def);
    const std::string* v = valueOf(_parsed ? _parsed->find(section) : nullptr, key);
    return v ? uint32_t(crt::parseInt(v->c_str())) : uint32_t(def);
}

uint32_t getSectionNames(char* buf, uint32_t size, const char* file) {
    // Checked before the View is built, so a call that can return nothing does not touch the file.
    if (!buf || size == 0) return 0;
    return View(file).getSectionNames(buf, size);
}

uint32_t getString(const char* section, const char* key, const char* def, char* buf, uint32_t size,
                   const char* file) {
    if (!buf || size == 0) return 0;
    return View(file).getString(section, key, def, buf, size);
}

uint32_t getInt(const char* section, const char* key, int32_t def, const char* file) {
    if (!section || !key) return uint32_t(def);
    return View(file).getInt(section, key, def);
}

// A null key removes the section and a null value removes the key; otherwise the entry is replaced
// or added. An absent file counts as empty text, so setting a value creates it.
bool writeString(const char* section, const char* key, const char* value, const char* file) {
    if (!section || !file || !*file) return false;
    // A line break would smuggle extra lines (keys, sections) into the file.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)) return false;
    // Such a key could not be read back: "a=b" with value "1" would be stored as "a=b=1" and parse
    // as key "a".
    if (key && std::strchr(key, '=')) return false;
    std::string path = fs::resolve(file);
    std::string text;
    bool existed = fs::readFile(path, text);
    if (!existed && fs::exists(path)) return false;  // there but unreadable: never overwrite
    std::vector<std::string> lines = splitLines(text);

    // Locate the first matching section: header line and the end of its body.
    size_t header = lines.size(), bodyEnd = lines.size();
    // header equal to lines.size() means not found yet. After the match, the next header of any
    // name ends the body: for "[a]", "x=1", "[b]" and section "a", header is 0 and bodyEnd is 2.
    // For the last section bodyEnd stays at the end of the file.
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!headerName(lines[i], name)) continue;
        if (header == lines.size()) {
            if (crt::stricmp(name.c_str(), section) == 0) header = i;
        } else {
            bodyEnd = i;
            break;
        }
    }
    bool found = header < lines.size();

    if (!key) {
        // Removing what is not there succeeds without rewriting the file; the same holds for a
        // missing key below.
        if (!found) return true;
        lines.erase(lines.begin() + long(header), lines.begin() + long(bodyEnd));
    } else {
        size_t keyLine = lines.size();
        if (found) {
            for (size_t i = header + 1; i < bodyEnd; ++i) {
                std::string k;
                if (keyOf(lines[i], k) && crt::stricmp(k.c_str(), key) == 0) {
                    keyLine = i;
                    break;
                }
            }
        }
        if (!value) {
            if (keyLine == lines.size()) return true;
            lines.erase(lines.begin() + long(keyLine));
        } else {
            std::string entry = std::string(key) + "=" + value;
            if (keyLine < lines.size()) {
                // The whole line is replaced, so the key takes the caller's spelling and old
                // quotes or padding go.
                lines[keyLine] = entry;
            } else if (found) {
                // After the section's last non-blank line, so blank separators stay in place.
                size_t at = bodyEnd;
                while (at > header + 1 && lines[at - 1].find_first_not_of(" \t") == std::string::npos) --at;
                lines.insert(lines.begin() + long(at), entry);
            } else {
                std::string head(1, '[');
                head.append(section).push_back(']');
                lines.push_back(std::move(head));
                lines.push_back(entry);
            }
        }
    }
    std::string out;
    for (const std::string& l : lines) {
        out += l;
        // Each line gets CR LF, the last one too, so a file with bare LF endings is converted by
        // its first edit.
        out += "\r\n";
    }
    bool ok = fs::writeFileAtomic(path, out);
    // Dropped whether or not the write succeeded, so the next read parses afresh instead of
    // relying on the new file's stamp to differ. The key is the resolved path, as in load().
    forgetResolved(path);
    return ok;
}

void clearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
    g_named.clear();
}

void forget(const char* file) {
    if (file && *file) forgetResolved(fs::resolve(file));
}

}  // namespace plat::ini
