/*
 * Opens a mission library, runs its init and keeps the entry point that hands out its characters.
 * load() takes its steps in a fixed order, and getCharacter() gives null until they have
 * succeeded. Calls for the global character are passed on when there is one; otherwise they do
 * nothing or return false.
 */
#include "gamedb/MissionDllLoader.h"

#include <cstdint>

#include "gamedb/MissionDllCharacter.h"
#include "platform/dbg.h"
#include "platform/dl.h"
#include "platform/log.h"

namespace {
MissionDllLoader::ReleaseHook gReleaseHook = nullptr;
}

MissionDllLoader::~MissionDllLoader() { unload(); }

void MissionDllLoader::setReleaseHook(ReleaseHook hook) { gReleaseHook = hook; }

bool MissionDllLoader::load(const std::string& path) {
    if (_module) unload();
    _module = plat::dl::load(path);
    if (!_module) return false;
    using InitFn = bool (*)();
    using VersionFn = int32_t (*)();
    // A library without this export is accepted as it is; one that has it must report
    // kMissionAbiVersion. The check precedes init, so a library with another version has no init
    // run.
    if (auto version = reinterpret_cast<VersionFn>(plat::dl::symbol(_module, "vexaMissionAbiVersion"))) {
        if (version() != kMissionAbiVersion) {
            plat::dbg::debugOut("MissionDllLoader: " + path + " speaks another mission interface; not used\n",
                                plat::log::Level::Warning);
            return false;
        }
    }
    auto init = reinterpret_cast<InitFn>(plat::dl::symbol(_module, "init"));
    // As after a version mismatch, a failure here leaves _module set and _loaded false; the next
    // load() or the destructor frees it through unload().
    if (!init || !init()) return false;
    _getCharacter = reinterpret_cast<GetCharacterFn>(plat::dl::symbol(_module, "getCharacterInterface"));
    if (!_getCharacter) return false;
    // Set before the next line, because getCharacter() answers null while _loaded is false.
    _loaded = true;
    _globalCharacter = getCharacter("GlobalCharacter");
    return true;
}

void MissionDllLoader::unload() {
    if (_module && gReleaseHook) gReleaseHook();
    if (_module) plat::dl::unload(_module);
    _module = nullptr;
    _getCharacter = nullptr;
    _loaded = false;
    _globalCharacter = nullptr;
}

MissionDllCharacter* MissionDllLoader::getCharacter(const std::string& name) const {
    if (!_loaded || !_getCharacter) return nullptr;
    MissionName n{name.c_str(), int32_t(name.size())};
    return _getCharacter(&n);
}

void MissionDllLoader::attachGlobalCharacter() {
    if (_globalCharacter) _globalCharacter->attach(0);
}

void MissionDllLoader::startGlobalCharacter() {
    if (_globalCharacter) _globalCharacter->start();
}

void MissionDllLoader::endGlobalCharacter() {
    if (_globalCharacter) _globalCharacter->end();
}

bool MissionDllLoader::stopGlobalCharacter() {
    if (!_globalCharacter) return false;
    _globalCharacter->stop();
    return true;
}

bool MissionDllLoader::restartGlobalCharacter() {
    if (!_globalCharacter) return false;
    _globalCharacter->restart();
    return true;
}
