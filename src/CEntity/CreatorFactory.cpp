// The creator factory: one creator per object type. The table is made on first use, so the
// weapons' library can register its five creators at static initialisation, before any entity is
// asked for.
#include <string>
#include <unordered_map>

#include "CEntity/CEntity.h"
#include "kernel/DebugLogStream.h"
#include "platform/dbg.h"

namespace {
constexpr const char* kSourcePath = "CEntity/CreatorFactory.cpp";

void logError(int line, const std::string& text) {
    std::string message = std::string("In file ") + kSourcePath + " line " + std::to_string(line) + " - ERROR:   " + text;
    debugLog() << message << debugEndl;
    plat::dbg::debugOut(message + "\n");
}

std::unordered_map<int, CEntity::Creator*>& creatorTable() {
    static auto* table = new std::unordered_map<int, CEntity::Creator*>;
    return *table;
}
}  // namespace

void CEntity::registerCreator(int objectType, Creator* creator) {
    auto& table = creatorTable();
    if (table.count(objectType)) {
        logError(113, "Attempt to register CEntity::Creator with duplicate ObjectType " + std::to_string(objectType));
        return;
    }
    table.emplace(objectType, creator);
}

CEntity::Creator* CEntity::creatorOf(int objectType) {
    auto& table = creatorTable();
    auto it = table.find(objectType);
    return it == table.end() ? nullptr : it->second;
}

CEntity* CEntity::create(const EntityId& description, int value) {
    Creator* creator = creatorOf(description.objectType);
    if (!creator) {
        logError(147, "Cannot create CEntity. No Creator for ObjectType " + std::to_string(description.objectType));
        return nullptr;
    }
    // An identity that does not fit its packed form would be found under another entity's.
    if (!description.fitsPacked()) {
        logError(147, "Cannot create CEntity. Identity outside the packed widths for ObjectType " +
                          std::to_string(description.objectType));
        return nullptr;
    }
    return creator->create(description, value);
}
