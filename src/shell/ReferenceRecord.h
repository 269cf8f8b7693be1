#pragma once
// One entry of the reference screen's records file "refrec.ini": a name and four files (the
// description, the model, the picture and the large picture), each the resource folder
// followed directly by the file's value.
#include <array>
#include <string>
#include <vector>

struct ReferenceRecord {
    std::string name, textFile, modelFile, pictureFile, largePicture;

    // The eighteen categories, in index order, as section names.
    static constexpr int kCategories = 18;
    static const std::array<const char*, kCategories>& categoryNames();
    // More entries than this in one category are not read (one log line).
    static constexpr int kMaxEntries = 1024;
    static constexpr size_t kMaxItem = 1023;

    // One "Item%d" value: fields split on commas, tabs and line ends, empty fields skipped.
    static ReferenceRecord parse(const std::string& value, const std::string& resourcePrefix);
    // Every category of the file; a missing file or category gives empty ones.
    static std::array<std::vector<ReferenceRecord>, kCategories> loadAll(const std::string& file,
                                                                          const std::string& resourcePrefix);
};
