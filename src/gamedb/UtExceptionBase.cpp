/*
 * Each derived constructor hands its own fixed text to the base and takes only the detail from the
 * thrower. Both strings are passed by value and moved into the public members, so handlers of the
 * base can read them.
 */
#include "gamedb/UtExceptionBase.h"

#include <utility>

UtExceptionBase::UtExceptionBase(std::string m, std::string d) : message(std::move(m)), detail(std::move(d)) {}
UtExceptionBase::~UtExceptionBase() = default;

BufferSizeInvalid::BufferSizeInvalid(std::string d)
    : UtExceptionBase("The buffer is to small to hold the data", std::move(d)) {}
CampaignNameInvalid::CampaignNameInvalid(std::string d)
    : UtExceptionBase("The campaign name is invalid", std::move(d)) {}
MissionNameInvalid::MissionNameInvalid(std::string d)
    : UtExceptionBase("The mission name is invalid", std::move(d)) {}
MissionStatusInvalid::MissionStatusInvalid(std::string d)
    : UtExceptionBase("This UME mission is incomplete and cannot be loaded", std::move(d)) {}
