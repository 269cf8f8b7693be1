#pragma once
// The stock of a resource-managed campaign (aircraft, weapons, pilots) for the current mission:
// loaded from the tables when a campaign mission loads, drawn down as its formations are manned
// and armed, refilled after the mission from the survivors, their stores, returning pilots and
// supply rewards, and written back. Unknown names are never errors: the tests answer as if
// there were no limit and the setters return -1; -2 means the campaign is not managed.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CEntity;

// One line of the campaign's stock for the shell.
struct ResourceListEntry {
    std::string name;
    std::string displayName;
    std::string category;
    int32_t quantity = 0;
    int32_t percent = 0;
};
using CampaignResourceEntry = ResourceListEntry;

class CampaignResourceManager {
public:
    static constexpr int32_t kNotManaged = -2;
    static constexpr int32_t kUnknown = -1;
    static constexpr const char* kPilot = "pilot";

    // --- stock ---
    bool hasResource(const std::string& name) const { return find(name) != nullptr; }
    bool hasEnough(const std::string& name, int32_t amount) const;
    int32_t getQuantity(const std::string& name) const;
    int32_t getPercent(const std::string& name) const;
    int32_t addQuantity(const std::string& name, int32_t amount);
    int32_t takeQuantity(const std::string& name, int32_t amount);
    int32_t setQuantity(const std::string& name, int32_t quantity);
    int32_t setPercent(const std::string& name, float percent);
    int32_t setCategoryQuantity(const std::string& category, int32_t quantity);
    int32_t raiseCategoryPercent(const std::string& category, float percent, bool force);
    // A name already present keeps its entry; an initial quantity of -1 takes the quantity.
    void addResource(const std::string& name, const std::string& category, int32_t quantity, int32_t initialQuantity);
    bool removeResource(const std::string& name);
    void assign(const CampaignResourceManager& other);
    void setManaged(bool flag) { _managed = flag; }
    bool isManaged() const { return _managed; }
    bool isLoaded() const { return _loaded; }
    void clear();
    size_t size() const { return _stock.size(); }
    const std::string& campaign() const { return _campaign; }

    // --- campaign ---
    void load(const std::string& campaign, bool force);
    void reload() { load(std::string(_campaign), true); }
    void allocateFormationMembers();
    void settleMission();
    bool listResources(ResourceListEntry* entries, int& count, const std::string& category, const std::string& campaign);
    bool hasMinimumResources(const std::string& mission);
    void resetCampaign(const std::string& campaign);
    bool hasResourcesForNextMission();
    void save(const std::string& campaign);
    void flush();
    // When managed, one listener event of kind 15 per resource, in stock order: the name, and the
    // quantity as the value.
    void announceResources() const;
    static constexpr int kResourceEventKind = 15;

private:
    struct Resource {
        std::string name;
        std::string category;
        int32_t quantity = 0;
        int32_t initialQuantity = 0;
    };
    const Resource* find(const std::string& name) const;
    Resource* find(const std::string& name);
    static int32_t percentOf(const Resource& r);
    void allocateLoadout(const std::string& entityName, const std::string& aircraft);
    void returnStores(CEntity* entity);
    void returnEjectedPilots();
    void supplyWeapons();

    std::vector<Resource> _stock;  // in the order the campaign's rows list them
    std::map<std::string, std::string> _displayNames;
    std::string _campaign, _pilot;
    bool _managed = false;
    bool _loaded = false;
    bool _savedManaged = false;
};
