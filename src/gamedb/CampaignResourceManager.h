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

private:
    std::map<std::string, CampaignResource> _stock;
    std::vector<FormationMemberRecord> _members;
    std::string _campaign;
    bool _managed = false;
    bool _loaded = false;
    bool _savedManaged = false;
};
