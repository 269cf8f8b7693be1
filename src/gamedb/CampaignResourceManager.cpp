#include "gamedb/CampaignResourceManager.h"

#include "mission/MissionLoader.h"
#include "tables/TablesManager.h"

void CampaignResourceManager::prepare(const std::string& campaign) {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return;
    const int32_t campaigns = t->findRecordStringInTable("Campaign", "Name", campaign);
    if (t->recordCount(campaigns) <= 0) {
        if (campaigns >= 0) t->closeHandle(campaigns);
        _managed = false;
        _campaign.clear();
        return;
    }
    _campaign = campaign;
    _stock.clear();
    _loaded = false;
    bool managed = false;
    int32_t flag = 0;
    if (t->getLongByName(campaigns, "isResourceManaged", 0, flag)) managed = flag != 0;
    t->closeHandle(campaigns);
    _managed = managed;
    if (_managed) {
        const int32_t rows = t->findRecordStringInTable("ResourceManagement", "CampaignPtr", campaign);
        for (int32_t i = 0; i < t->recordCount(rows); ++i) {
            std::string name;
            CampaignResource r;
            t->getStringByName(rows, "Name", i, name);
            t->getStringByName(rows, "Category", i, r.category);
            t->getLongByName(rows, "Quantity", i, r.quantity);
            t->getLongByName(rows, "InitialQuantity", i, r.initialQuantity);
            _stock.emplace(name, r);
        }
        if (rows >= 0) t->closeHandle(rows);
    }
    _loaded = true;
}

void CampaignResourceManager::readFormationMembers() {
    _members.clear();
    _savedManaged = _managed;
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!_managed || !t) return;
    const int32_t h = t->findTable("FormationMember");
    for (int32_t i = 0; i < t->recordCount(h); ++i) {
        FormationMemberRecord m;
        t->getLongByName(h, "Position", i, m.position);
        t->getStringByName(h, "EntityNamePtr", i, m.entityName);
        _members.push_back(m);
    }
}

void CampaignResourceManager::bookMissionOutcome(const std::string&) { _managed = _savedManaged; }

int32_t CampaignResourceManager::available(const std::string& name) const {
    auto it = _stock.find(name);
    return it == _stock.end() ? -1 : it->second.quantity;
}

int32_t CampaignResourceManager::giveBack(const std::string& name, int32_t amount) {
    if (!_managed) return -2;
    auto it = _stock.find(name);
    if (it == _stock.end()) return -1;
    if (amount > 0) it->second.quantity += amount;
    return 0;
}

int32_t CampaignResourceManager::take(const std::string& name, int32_t amount) {
    if (!_managed) return -2;
    auto it = _stock.find(name);
    if (it == _stock.end()) return -1;
    const int32_t taken = amount <= 0 ? 0 : amount < it->second.quantity ? amount : it->second.quantity;
    it->second.quantity -= taken;
    return taken;
}

bool CampaignResourceManager::canSupply(const std::string& name, int32_t amount) const {
    if (!_managed) return true;
    auto it = _stock.find(name);
    return it == _stock.end() || it->second.quantity >= amount;
}

void CampaignResourceManager::replaceStock(const CampaignResourceManager& other) {
    _stock = other._stock;
    _managed = other._managed;
}

void CampaignResourceManager::setStock(const std::string& name, int32_t quantity, bool tracking) {
    _stock[name].quantity = quantity;
    _managed = tracking;
}
