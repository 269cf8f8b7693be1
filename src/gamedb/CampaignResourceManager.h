#pragma once
// The stock of a resource-managed campaign (aircraft, weapons, pilots) for the current
// mission: read from the tables when a campaign mission loads, booked back when it ends.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CampaignResource {
    std::string category;
    int32_t quantity = 0;
    int32_t initialQuantity = 0;
};

class CampaignResourceManager {
public:
    struct FormationMemberRecord {
        int32_t position = 0;
        std::string entityName;
    };

    // Reads the campaign's managed flag and, when managed, its stock.
    void prepare(const std::string& campaign);
    // The stock read again, as it was before the mission (after an abort).
    void reload() {
        if (!_campaign.empty()) prepare(std::string(_campaign));
    }
    // Reads the mission's formation members (position, entity name) of a managed campaign.
    void readFormationMembers();
    // The finished mission's outcome; nothing outside a managed campaign.
    void bookMissionOutcome(const std::string& campaign);

    bool isManaged() const { return _managed; }
    bool isTracked(const std::string& name) const { return _stock.count(name) != 0; }
    // -1 when the name is not tracked.
    int32_t available(const std::string& name) const;
    const std::vector<FormationMemberRecord>& formationMembers() const { return _members; }
    // The host's count of a resource; ignored outside a managed campaign or for a name that
    // is not tracked. True when taken.
    bool setResourceRecord(const std::string& name, int32_t quantity) {
        auto it = _stock.find(name);
        if (!_managed || it == _stock.end()) return false;
        it->second.quantity = quantity;
        return true;
    }

    // The stock as the loadouts use it. Tracking is the managed flag (false outside a campaign).
    bool isTracking() const { return _managed; }
    // -2 when tracking is off, -1 for a name not tracked, else 0.
    int32_t giveBack(const std::string& name, int32_t amount);
    // Takes at most what is there and returns the amount taken; -2 and -1 as giveBack.
    int32_t take(const std::string& name, int32_t amount);
    // True when tracking is off, the name is not tracked, or there are at least amount.
    bool canSupply(const std::string& name, int32_t amount) const;
    // The whole stock, tracking flag included, from another manager (a committed scratch copy).
    void replaceStock(const CampaignResourceManager& other);
    // Sets a name's stock (tests, the campaign screens).
    void setStock(const std::string& name, int32_t quantity, bool tracking = true);

private:
    std::map<std::string, CampaignResource> _stock;
    std::vector<FormationMemberRecord> _members;
    std::string _campaign;
    bool _managed = false;
    bool _loaded = false;
    bool _savedManaged = false;
};
