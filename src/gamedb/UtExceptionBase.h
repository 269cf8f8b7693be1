#pragma once
// The game database's failure reports: a fixed text per class and the detail given when
// thrown. The shell screens catch the base.
#include <string>

class UtExceptionBase {
public:
    UtExceptionBase(std::string message, std::string detail);
    UtExceptionBase(const UtExceptionBase&) = default;
    UtExceptionBase& operator=(const UtExceptionBase&) = default;
    virtual ~UtExceptionBase();

    // Hooks for derived reports; the base does nothing.
    virtual void report() const {}
    virtual void reset() {}
    virtual void log() const {}

    std::string message;
    std::string detail;
};

class BufferSizeInvalid : public UtExceptionBase {
public:
    explicit BufferSizeInvalid(std::string detail = {});
};

class CampaignNameInvalid : public UtExceptionBase {
public:
    explicit CampaignNameInvalid(std::string detail = {});
};

class MissionNameInvalid : public UtExceptionBase {
public:
    explicit MissionNameInvalid(std::string detail = {});
};

class MissionStatusInvalid : public UtExceptionBase {
public:
    explicit MissionStatusInvalid(std::string detail = {});
};
