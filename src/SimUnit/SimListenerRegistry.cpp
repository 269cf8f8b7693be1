#include "SimUnit/SimListenerRegistry.h"

#include <algorithm>

#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"

SimListenerRegistry& SimListenerRegistry::instance() {
    // Never destroyed: a listener held by another static (a session a test ends at exit, its
    // recorder's tracks) leaves the registry after a static registry would be gone.
    static SimListenerRegistry* registry = new SimListenerRegistry;
    return *registry;
}

SimListenerRegistry::~SimListenerRegistry() {
    for (auto& list : _lists)
        for (SimRegistration* r : list) delete r;
    for (SimRegistration* r : _retired) delete r;
}

int SimListenerRegistry::addListener(const SimRegistration& registration) {
    if (!registration.action()) return -1;
    int kind = registration.kind();
    if (kind < 0 || kind >= kKindCount) return -1;
    auto& list = _lists[kind];
    for (const SimRegistration* r : list)
        if (r->id() == registration.id()) return registration.id();
    // A removed registration stays removed.
    if (wasRemoved(registration.id())) return registration.id();
    list.push_back(new SimRegistration(registration));
    return registration.id();
}

int SimListenerRegistry::removeListener(int id) {
    for (auto& list : _lists) {
        for (size_t i = 0; i < list.size(); ++i) {
            SimRegistration* r = list[i];
            if (r->id() != id || r->removed()) continue;
            r->markRemoved();
            if (_removedIds.empty() || _removedIds.back() < id) _removedIds.push_back(id);
            else if (!wasRemoved(id)) _removedIds.insert(std::lower_bound(_removedIds.begin(), _removedIds.end(), id), id);
            // Outside a dispatch it goes at once; inside, the walk ends first, so listeners
            // that come and go (a motion's frame cycle) do not pile up.
            if (_dispatchDepth == 0) {
                list.erase(list.begin() + long(i));
                delete r;
            } else {
                _sweep = true;
            }
            return 0;
        }
    }
    return 0;
}

bool SimListenerRegistry::wasRemoved(int id) const {
    return std::binary_search(_removedIds.begin(), _removedIds.end(), id);
}

void SimListenerRegistry::dispatch(const GameEventRecord& record) {
    int kind = record.eventId;
    if (kind < 0 || kind >= kKindCount) return;
    ++_dispatchDepth;
    // By index: an action may add listeners to this list, or clear every list.
    auto& list = _lists[kind];
    for (size_t i = 0; i < list.size(); ++i) {
        SimRegistration* r = list[i];
        if (r->removed()) continue;
        if (RegistrationFilter* f = r->filter()) {
            if (!f->accept(record)) continue;
            f->beforeAction(record);
        }
        if (r->removed()) continue;
        r->action()->run(record);
    }
    if (--_dispatchDepth == 0) {
        for (SimRegistration* r : _retired) delete r;
        _retired.clear();
        if (_sweep) {
            _sweep = false;
            for (auto& l : _lists) {
                size_t kept = 0;
                for (SimRegistration* r : l) {
                    if (r->removed())
                        delete r;
                    else
                        l[kept++] = r;
                }
                l.resize(kept);
            }
        }
    }
}

void SimListenerRegistry::clearAll() {
    _removedIds.clear();
    for (auto& list : _lists) {
        for (SimRegistration* r : list) {
            if (_dispatchDepth > 0) {
                r->markRemoved();
                _retired.push_back(r);
            } else {
                delete r;
            }
        }
        list.clear();
    }
}

size_t SimListenerRegistry::listenerCount(int kind) const {
    if (kind < 0 || kind >= kKindCount) return 0;
    return _lists[kind].size();
}

size_t SimListenerRegistry::totalCount() const {
    size_t n = 0;
    for (const auto& list : _lists) n += list.size();
    return n;
}
