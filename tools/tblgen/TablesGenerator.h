#pragma once
// Builds the run tree's tables files from the hand-written sources: schema.txt (the tables,
// their columns and keys) and one tab-separated file of rows per table. Everything is
// written through the tables library, so the files have exactly its writer's form.
#include <string>
#include <vector>

class TablesGenerator {
public:
    struct Column {
        std::string name, type, defaultValue, visible;
        bool keyword = false;  // values must be mission-data keywords
    };
    struct TableDef {
        std::string name, group;
        std::vector<Column> columns;
        std::vector<int> key;
    };

    // sourceDir holds schema.txt, admin/, simulation/, pilot/ and missions/<File>/ (one
    // Resource/Missions/<File>.pms each); outDir is the run tree.
    // Files the program has written since the sources last changed are kept.
    bool generate(const std::string& sourceDir, const std::string& outDir);
    const std::string& error() const { return error_; }
    const std::vector<std::string>& written() const { return written_; }

    bool parseSchema(const std::string& text);
    const std::vector<TableDef>& tables() const { return tables_; }

private:
    bool fail(const std::string& message);
    std::string structureText() const;
    std::string tableListText() const;
    const TableDef* table(const std::string& name) const;
    bool loadRows(const std::string& dir, const std::string& group);
    bool writeMissions(const std::string& sourceDir, const std::string& outDir);
    bool needsWrite(const std::string& path) const;

    std::vector<TableDef> tables_;
    std::string error_;
    std::vector<std::string> written_;
    int64_t newestSource_ = 0;
};
