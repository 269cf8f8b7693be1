/*
 * Turns a schema and tab-separated row files into the tables files of the run tree. generate
 * drives it: it parses the schema into tables_, has the tables library load the resulting
 * structure, then loads the rows of each group and saves them, and finally writes the missions and
 * the table list. The structure must be loaded before any rows, because rows are added to tables
 * the library already knows. A target is rewritten only when it is absent or older than the newest
 * source, yet the sources are checked on each run. The first failure sets error_ and stops the
 * run; files saved before it stay.
 */
#include "TablesGenerator.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "TablesLib/TablesDB/Record.h"
#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "gamedb/EnumRegistry.h"
#include "kernel/FileStamp.h"
#include "platform/fs.h"

namespace {

// getline yields no field after a final tab, so that empty field is added by hand: "a", tab, "b",
// tab gives three fields, the last one empty. An empty line gives none.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) out.push_back(field);
    if (!line.empty() && line.back() == '\t') out.emplace_back();
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        // Sources may have CRLF or LF line ends; one trailing CR is dropped so it does not become
        // part of the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

// minDigits pads but does not cut: with 2 digits, 7 becomes Table07 and 100 becomes Table100.
std::string numbered(const char* prefix, size_t n, int minDigits) {
    std::string d = std::to_string(n);
    while (int(d.size()) < minDigits) d.insert(d.begin(), '0');
    return prefix + d;
}

const EnumRegistry& keywords() {
    // Built on the first call and kept until the process ends, so the reference stays valid.
    static EnumRegistry* r = buildEnumRegistry();
    return *r;
}

bool isKeyword(const std::string& value) {
    int32_t v = 0;
    return keywords().find(value, v);
}

std::string header(const std::string& name) { return "[" + name + "];" + std::string(39, '_') + "\r\n"; }

// The structure file separates column fields with commas and ends key indexes with bars, so a
// token holding either would break its line apart. The longest token allowed has 63 characters.
bool plainToken(const std::string& s) { return !s.empty() && s.size() < 64 && s.find_first_of(",|\r\n") == std::string::npos; }

// Ties a source folder to the group its tables must belong to and to the target file below the run
// tree.
struct GroupFile {
    const char* dir;
    const char* group;
    const char* file;
};
constexpr GroupFile kGroupFiles[] = {
    {"admin", "Admin", "Resource/Missions/admin.ini"},
    {"simulation", "Simulation", "Resource/Missions/Simulation.ini"},
    {"pilot", "Player", "Pilots/Master/Player.ini"},
};

}  // namespace

// Returns false so that callers can set the message and leave in one statement.
bool TablesGenerator::fail(const std::string& message) {
    error_ = message;
    return false;
}

// A column line holds table, group, column, type, default, visible and an optional "kw"; a key
// line holds table, "@key" and column names joined by commas. Key lines must follow the columns
// they name. After a failure tables_ keeps what was read so far.
bool TablesGenerator::parseSchema(const std::string& text) {
    tables_.clear();
    int lineNo = 0;
    for (const std::string& line : lines(text)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = splitTabs(line);
        std::string where = "schema.txt line " + std::to_string(lineNo) + ": ";
        if (f.size() == 3 && f[1] == "@key") {
            TableDef* t = nullptr;
            for (auto& d : tables_)
                if (d.name == f[0]) t = &d;
            if (!t) return fail(where + "key of an unknown table \"" + f[0] + "\"");
            std::istringstream cols(f[2]);
            std::string c;
            while (std::getline(cols, c, ',')) {
                int found = -1;
                for (size_t i = 0; i < t->columns.size(); ++i)
                    if (t->columns[i].name == c) found = int(i);
                if (found < 0) return fail(where + "key column \"" + c + "\" is not a column of " + t->name);
                // The key is stored as column positions: with columns id, name, side, the key
                // "id,side" becomes 0 and 2. An empty list adds nothing here and is caught by the
                // key check at the end.
                t->key.push_back(found);
            }
            continue;
        }
        if (f.size() != 6 && f.size() != 7) return fail(where + "expected 6 or 7 tab-separated fields");
        // A tab left after the visible field makes an empty seventh field, which is refused here.
        if (f.size() == 7 && f[6] != "kw") return fail(where + "the seventh field can only be \"kw\"");
        for (size_t i = 0; i < 6; ++i)
            if (!plainToken(f[i]))
                return fail(where + "field " + std::to_string(i + 1) +
                            " must be non-empty, shorter than 64 characters and free of \",\" and \"|\"");
        if (f[5] != "0" && f[5] != "1") return fail(where + "visible must be 0 or 1");
        TableDef* t = nullptr;
        for (auto& d : tables_)
            if (d.name == f[0]) t = &d;
        if (!t) {
            tables_.push_back({f[0], f[1], {}, {}});
            // push_back may move the tables, so the pointer is taken afterwards and used only for
            // this line.
            t = &tables_.back();
        } else if (t->group != f[1]) {
            return fail(where + "table " + f[0] + " has two groups");
        }
        const bool keyword = f.size() == 7;
        // A keyword column's default is held to the same rule as its row values, since a row may
        // leave the cell empty.
        if (keyword && !isKeyword(f[4])) return fail(where + "default \"" + f[4] + "\" is not a keyword");
        t->columns.push_back({f[2], f[3], f[4], f[5], keyword});
    }
    if (tables_.empty()) return fail("schema.txt lists no table");
    for (const TableDef& t : tables_)
        if (t.key.empty()) return fail("table " + t.name + " has no key line");
    return true;
}

// The pointer leads into tables_ and is good until the next parseSchema; an unknown name gives
// nullptr.
const TablesGenerator::TableDef* TablesGenerator::table(const std::string& name) const {
    for (const auto& t : tables_)
        if (t.name == name) return &t;
    return nullptr;
}

// Table and column numbers follow the schema's order, which is what makes the key positions fit. A
// key of columns 0 and 2 is written as Key=0|2|, with a bar after the last one too.
std::string TablesGenerator::structureText() const {
    std::string s = header("Tables");
    for (size_t i = 0; i < tables_.size(); ++i) s += numbered("Table", i, 2) + "=" + tables_[i].name + "\r\n";
    for (const TableDef& t : tables_) {
        s += header(t.name) + "Group=" + t.group + "\r\n";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const Column& c = t.columns[i];
            s += "Column" + std::to_string(i) + "Prop=" + c.name + "," + c.type + "," + c.defaultValue + "," +
                 c.visible + ",0,?\r\n";
        }
        s += "Key=";
        for (int k : t.key) s += std::to_string(k) + "|";
        s += "\r\n";
    }
    return s;
}

std::string TablesGenerator::tableListText() const {
    std::string s = "[StandardLoad]\r\n";
    for (size_t i = 0; i < tables_.size(); ++i) s += "table" + std::to_string(i) + "=" + tables_[i].name + "\r\n";
    for (const TableDef& t : tables_) {
        s += "[" + t.name + "]\r\n";
        for (size_t i = 0; i < t.columns.size(); ++i) s += "field" + std::to_string(i) + "=" + t.columns[i].name + "\r\n";
    }
    return s;
}

// A negative time counts as absent. With the newest source at 500, a target at 400 is written and
// one at 500 is kept. newestSource_ must be set first, which generate does.
bool TablesGenerator::needsWrite(const std::string& path) const {
    int64_t t = plat::fs::lastWriteNs(path);
    return t < 0 || t < newestSource_;
}

// Adds the rows of every .tsv file in dir to the library; a folder that does not exist counts as
// having no rows. The api object here is not the one the caller saves with, so the code counts on
// TablesDBAPI objects sharing one set of tables.
bool TablesGenerator::loadRows(const std::string& dir, const std::string& group) {
    if (!std::filesystem::is_directory(dir)) return true;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".tsv") files.push_back(e.path());
    // Directory order is unspecified; sorting makes the order of loading, and the first error
    // reported, the same on each run.
    std::sort(files.begin(), files.end());
    TablesDBAPI api;
    for (const auto& p : files) {
        std::string name = p.stem().string();
        const TableDef* def = table(name);
        if (!def) return fail(p.string() + ": table " + name + " is not in schema.txt");
        if (def->group != group) return fail(p.string() + ": table " + name + " belongs to group " + def->group);
        std::string text;
        if (!plat::fs::readFile(p.string(), text)) return fail(p.string() + ": cannot be read");
        std::vector<std::string> rows = lines(text);
        if (rows.empty()) continue;
        // The first line names the columns, in any order and not necessarily all of them; keyword
        // runs parallel to it.
        std::vector<std::string> columns = splitTabs(rows[0]);
        std::vector<bool> keyword;
        for (const auto& c : columns) {
            const Column* known = nullptr;
            for (const auto& d : def->columns)
                if (d.name == c) known = &d;
            if (!known) return fail(p.string() + ": column " + c + " is not a column of " + name);
            keyword.push_back(known->keyword);
        }
        Table* t = api.findTable(name.c_str());
        // Row numbers in messages count from the line after the header, so row 1 is the file's
        // second line. Blank lines are skipped but still counted.
        for (size_t r = 1; r < rows.size(); ++r) {
            if (rows[r].empty()) continue;
            std::vector<std::string> values = splitTabs(rows[r]);
            // A short row is fine, its last columns are just not set. A trailing tab counts as one
            // more value, so it makes a full row too long.
            if (values.size() > columns.size())
                return fail(p.string() + " row " + std::to_string(r) + ": more values than columns");
            Record* record = api.addRecord(t);
            for (size_t c = 0; c < values.size(); ++c) {
                // An empty cell is not passed on, so the record keeps whatever addRecord gave that
                // column.
                if (values[c].empty()) continue;
                if (keyword[c] && !isKeyword(values[c]))
                    return fail(p.string() + " row " + std::to_string(r) + ": \"" + values[c] + "\" in " + columns[c] +
                                " is not a keyword");
                if (!api.setRecordData(record, columns[c].c_str(), kOutputString, values[c].c_str()))
                    return fail(p.string() + " row " + std::to_string(r) + ": value of " + columns[c] + " refused");
            }
        }
    }
    return true;
}

bool TablesGenerator::generate(const std::string& sourceDir, const std::string& outDir) {
    written_.clear();
    std::string schema;
    const std::string schemaPath = sourceDir + "/schema.txt";
    if (!plat::fs::readFile(schemaPath, schema)) return fail(schemaPath + ": cannot be read");
    if (!parseSchema(schema)) return false;
    newestSource_ = 0;
    // One time stands for all sources: touching any file below sourceDir makes every older target
    // due again.
    for (const auto& e : std::filesystem::recursive_directory_iterator(sourceDir))
        if (e.is_regular_file()) newestSource_ = std::max(newestSource_, plat::fs::lastWriteNs(e.path().string()));

    for (const char* d : {"Resource/Missions", "Resource/Simulation", "Pilots/Master"})
        if (!plat::fs::makeDirs(outDir + "/" + d)) return fail("cannot create " + outDir + "/" + d);

    // The structure is read back by the library, which checks names, types and references.
    const std::string structure = outDir + "/Resource/Missions/TablesStruct.ini";
    const std::string scratch = outDir + "/Resource/Missions/~TablesStruct.tmp";
    // The new structure goes to a scratch file first, so one that does not load never replaces the
    // good file. The scratch file is deleted in both cases, before the result is looked at.
    if (!plat::fs::writeFileAtomic(scratch, structureText())) return fail("cannot write " + scratch);
    TablesDBAPI api;
    bool ok = api.initFromFile(scratch.c_str());
    plat::fs::deleteFile(scratch);
    if (!ok) return fail("the structure does not load cleanly (see TablesMessage.c)");
    if (needsWrite(structure)) {
        if (!api.saveFile(structure.c_str(), "")) return fail("cannot write " + structure);
        written_.push_back(structure);
    }

    for (const GroupFile& g : kGroupFiles) {
        // Rows are loaded even if the target turns out to be current, so a bad value is reported
        // on each run.
        if (!loadRows(sourceDir + "/" + g.dir, g.group)) return false;
        std::vector<std::string> targets = {outDir + "/" + g.file};
        // The Player rows go to two files. Each is tested on its own, so deleting one brings back
        // just that one.
        if (std::string(g.group) == "Player") targets.push_back(outDir + "/Pilots/Demo.ini");
        for (const std::string& target : targets) {
            if (!needsWrite(target)) continue;
            // Player and Admin files carry the stamp the program checks when it loads them,
            // written with their content in one replacement.
            TablesDBAPI::Finish stamp;
            // For Simulation the function stays empty and no stamp is added; otherwise stampText
            // changes the text in place before it is written.
            if (std::string(g.group) != "Simulation") stamp = [](const std::string&, std::string& text) { stampText(text); };
            if (!api.saveFile(target.c_str(), g.group, stamp)) return fail("cannot write " + target);
            written_.push_back(target);
        }
    }

    if (!writeMissions(sourceDir, outDir)) return false;

    const std::string tableList = outDir + "/Resource/Simulation/TableLIST.ibx";
    if (needsWrite(tableList)) {
        if (!plat::fs::writeFileAtomic(tableList, tableListText())) return fail("cannot write " + tableList);
        written_.push_back(tableList);
    }
    return true;
}

// Must run after the structure is loaded. A source tree without a missions folder is accepted.
bool TablesGenerator::writeMissions(const std::string& sourceDir, const std::string& outDir) {
    const std::string root = sourceDir + "/missions";
    if (!std::filesystem::is_directory(root)) return true;
    // A folder holding tables is a mission; one holding only folders is a missions folder of its
    // own (user missions live in Resource/Missions/Ume), whose missions are written into it.
    auto holdsTables = [](const std::filesystem::path& d) {
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.is_regular_file() && e.path().extension() == ".tsv") return true;
        return false;
    };
    std::vector<std::pair<std::filesystem::path, std::string>> missions;  // source, target
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        if (!e.is_directory()) continue;
        const std::string name = e.path().filename().string();
        // A folder Alpha with tables becomes Alpha.pms, and its subfolders are not searched. A
        // folder Ume without tables that holds First gives Ume/First.pms. Nothing deeper is looked
        // at.
        if (holdsTables(e.path())) {
            missions.emplace_back(e.path(), outDir + "/Resource/Missions/" + name + ".pms");
            continue;
        }
        for (const auto& m : std::filesystem::directory_iterator(e.path()))
            if (m.is_directory() && holdsTables(m.path()))
                missions.emplace_back(m.path(), outDir + "/Resource/Missions/" + name + "/" + m.path().filename().string() + ".pms");
    }
    std::sort(missions.begin(), missions.end());
    TablesDBAPI api;
    for (const auto& [d, target] : missions) {
        // Each mission file holds only its own rows: the previous mission's are released first.
        api.releaseGroup("Mission");
        // Loading comes before the time test, so missions that are kept are still checked.
        if (!loadRows(d.string(), "Mission")) return false;
        if (!needsWrite(target)) continue;
        std::error_code ec;
        // The error code form does not throw, and ec is not read; the saveFile below is what
        // reports a target that cannot be written.
        std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
        if (!api.saveFile(target.c_str(), "Mission")) return fail("cannot write " + target);
        written_.push_back(target);
    }
    // Leaves no rows of the last mission behind in the shared tables.
    api.releaseGroup("Mission");
    return true;
}
