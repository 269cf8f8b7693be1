#pragma once
// The local terrain database: the CTM list of CTM_DB.ini, the open CTM's files and their bands
// merged into seven band tables (one per channel), the layer queries, the read buffers and
// the block index cache the block reads use.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TerrainStream/BlockIndexCache.h"

class FileManager;

struct CTMRecord {
    std::string name;
    double westGeoCoord = 0.0;
    double southGeoCoord = 0.0;
    int32_t projection = 0;
    int32_t utmZone = 0;
    std::string datum;
    std::vector<std::string> files;
};

struct LayerRecord {
    char id[32] = {};
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // base samples
    int32_t quality = 0;
    int32_t widthInBlocks = 0, heightInBlocks = 0;
    int32_t blockDimX = 0, blockDimY = 0;  // samples
    int32_t bandIndex = 0;
    int32_t indexSlot = -1;  // block index cache slot, -1 while the table is not cached
    uint64_t tablePos = 0;
    uint64_t dataBase = 0;  // tablePos + 4 * (W * H + 1)
    FileManager* file = nullptr;
};

struct BandTable {
    int32_t layerCount = 0;
    float baseResolution = 0.0f;  // metres per base sample
    int32_t compression = 0, imageMode = 0, reserved = 0;
    int32_t maxQuality = -100000;
    int32_t minQuality = 100000;
    int32_t maxBlockSize = 0;
    std::vector<uint8_t> readBuffer;
    std::vector<LayerRecord> layers;
};

class Reader {
public:
    static constexpr int kMaxCTMs = 16;
    static constexpr int kMaxFiles = 16;
    static constexpr int kBands = 7;
    static constexpr int kMaxLayers = 256;
    static constexpr int kMaxExtraData = 4096;

    Reader();  // reads CTM_DB.ini; fails with the list's messages
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    void init();
    void getNextCTMName(std::string& name);
    void openCTM(const std::string& name);
    void getCTMName(std::string& name) const;
    int32_t getBandRecordCount() const { return bandRecordCount_; }
    int32_t getExtraDataSize() const { return int32_t(extraData_.size()); }
    int32_t getExtraData(uint8_t* dst) const;
    bool isBandPresent(int band) const;

    int32_t getBandLayerCount(int band) const { return band_(band).layerCount; }
    float getBandBaseResolution(int band) const { return band_(band).baseResolution; }
    int32_t getBandMaxBlockSize(int band) const { return band_(band).maxBlockSize; }
    int32_t getBandCompression(int band) const { return band_(band).compression; }
    int32_t getBandImageMode(int band) const { return band_(band).imageMode; }
    int32_t getBandReserved(int band) const { return band_(band).reserved; }
    int32_t getBandMaxQuality(int band) const { return band_(band).maxQuality; }
    int32_t getBandMinQuality(int band) const { return band_(band).minQuality; }

    int CTMindexFromName(const std::string& name) const;
    double getWestGeoCoord(const std::string& name) const;
    double getSouthGeoCoord(const std::string& name) const;
    int32_t getProjection(const std::string& name) const;
    int32_t getUTMzone(const std::string& name) const;
    void getDatum(std::string& datum, const std::string& name) const;

    const LayerRecord& getLayerID(int band, int layer) const;
    void getLayerRect(int band, int layer, int32_t rect[4]) const;
    int32_t getLayerQuality(int band, int layer) const;
    int32_t getLayerBlockDimX(int band, int layer) const;
    int32_t getLayerBlockDimY(int band, int layer) const;
    int32_t getLayerWidthInBlocks(int band, int layer) const;
    int32_t getLayerHeightInBlocks(int band, int layer) const;
    int32_t getLayerBandIndex(int band, int layer) const;

    // One block's stored bytes, in the band's read buffer until the next read of that band.
    const uint8_t* readBlock(int band, uint64_t key, int32_t& length);
    const uint8_t* readBlock(int band, int layer, int column, int row, int32_t& length);

    int ctmCount() const { return ctmCount_; }
    int openedFileCount() const { return openedFileCount_; }
    const CTMRecord& ctm(int i) const { return ctms_[size_t(i)]; }
    BlockIndexCache& indexCache() { return *indexCache_; }

private:
    const BandTable& band_(int band) const;
    const LayerRecord& layer_(int band, int layer, const char* query) const;
    void closeCTM();
    void readHeader(FileManager& file);

    std::vector<CTMRecord> ctms_;
    int nextName_ = 0;
    int ctmCount_ = 0;
    int openIndex_ = -1;
    std::vector<std::unique_ptr<FileManager>> files_;
    // The closed files' managers, whose buffers the next open takes over.
    std::vector<std::unique_ptr<FileManager>> spareFiles_;
    BandTable bands_[kBands];
    std::unique_ptr<BlockIndexCache> indexCache_;
    int openedFileCount_ = 0;
    int32_t bandRecordCount_ = 0;
    std::vector<uint8_t> extraData_;
    // The header of the file being opened (over 100 KB); kept between opens, so a change of
    // terrain neither allocates nor clears it again.
    std::vector<uint8_t> header_;
};
