/*
 * Reads the list of terrain databases from an ini file, then opens one by name and merges the
 * headers of its files into per-band layer tables. The constructor loads the list, so names and
 * coordinates can be asked for at once, while band and layer queries answer as empty or raise
 * until openCTM has run. Opening closes the previous database first and hands its file managers on
 * for reuse. Layer records point at those managers, so a record is good only until the next open.
 */
#include "TerrainStream/Reader.h"

#include <algorithm>
#include <cstring>

#include "TerrainStream/FileManager.h"
#include "TerrainStream/Stream.h"
#include "TerrainStream/StreamException.h"
#include "platform/crt.h"
#include "platform/ini.h"
#include "platform/le.h"
#include "platform/sys.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/Reader";

// Twelve characters and the closing zero are compared, 13 bytes in all, which is why the version
// text starts at offset 13.
constexpr char kMagic[13] = {'T', 'e', 'r', 'r', 'a', ' ', '-', ' ', 'S', 't', 'r', 'm', 0};

// The two header layouts: where the fields lie and how large a layer entry is.
struct HeaderLayout {
    // The At fields are byte offsets from the start of the file; bandRecordSize and entrySize are
    // strides, so the parser can step over bytes it does not use.
    uint32_t size;
    uint32_t bandCountAt;
    uint32_t bandsAt;
    uint32_t bandRecordSize;
    uint32_t entrySize;
    uint32_t jpegLengthAt;
    uint32_t jpegAt;
    bool v2;
};
// The numbers depend on each other: four band records from 23 end at 23 + 4 * 27804 = 111239,
// where the JPEG length lies, and the JPEG bytes follow its four bytes at 111243.
constexpr HeaderLayout kLayout0200{115467, 19, 23, 27804, 108, 111239, 111243, true};
// Same rule here: 24 + 4 * 17564 = 70280, and 70284 plus the 4096 bytes of kMaxExtraData gives
// exactly the header size, 74380.
constexpr HeaderLayout kLayout0110{74380, 20, 24, 17564, 68, 70280, 70284, false};

// Values are read whole: paths and names have no length limit of their own.
std::string profileString(const std::string& section, const char* key, const char* def, const std::string& file) {
    std::vector<char> buf(4096);
    plat::ini::getString(section.c_str(), key, def, buf.data(), uint32_t(buf.size()), file.c_str());
    return std::string(buf.data());
}

std::string databaseListPath() {
    // The settings directory is joined as it stands, with no slash added, unlike the working
    // directory below.
    const std::string& dir = streamSettingsDirectory();
    if (!dir.empty()) return dir + "CTM_DB.ini";
    return plat::sys::workingDir() + "/CTM_DB.ini";
}

// Staging copy of one band record: readHeader fills these while it checks and touches bands_ only
// once the whole header has passed.
struct ParsedBand {
    int32_t index, layerCount;
    float resolution;
    int32_t maxBlock, compression, imageMode, reserved;
    std::vector<LayerRecord> layers;
};
}  // namespace

// The list gets its full size here because init writes the records by index.
Reader::Reader() : ctms_(kMaxCTMs) {
    init();
    nextName_ = 0;
    openIndex_ = -1;
    openedFileCount_ = 0;
    bandRecordCount_ = 0;
    indexCache_ = std::make_unique<BlockIndexCache>(BlockIndexCache::kSlots);
}

Reader::~Reader() {
    indexCache_.reset();
    closeCTM();
}

// Sections are numbered from CTM0 and the first one without a Name ends the list, so with CTM0,
// CTM1 and CTM3 present only two are loaded. File keys follow the same rule within a section.
// ctmCount_ is set last, after the whole list has been accepted.
void Reader::init() {
    const std::string file = databaseListPath();
    int count = 0;
    for (int n = 0; n < kMaxCTMs; ++n) {
        const std::string section = "CTM" + std::to_string(n);
        const std::string name = profileString(section, "Name", "NULL", file);
        if (name == "NULL") break;
        CTMRecord& r = ctms_[size_t(n)];
        // Starting from a fresh record keeps a repeated init from appending the files to those of
        // the earlier run.
        r = CTMRecord();
        r.name = name;
        r.westGeoCoord = plat::crt::parseDouble(profileString(section, "WestGeoCoord", "0.0", file).c_str());
        r.southGeoCoord = plat::crt::parseDouble(profileString(section, "SouthGeoCoord", "0.0", file).c_str());
        r.projection = int32_t(plat::ini::getInt(section.c_str(), "Projection", 0, file.c_str()));
        r.utmZone = int32_t(plat::ini::getInt(section.c_str(), "UTMzone", 0, file.c_str()));
        r.datum = profileString(section, "Datum", "NULL", file);
        for (int f = 0; f < kMaxFiles; ++f) {
            const std::string path = profileString(section, ("File" + std::to_string(f)).c_str(), "NULL", file);
            if (path == "NULL") break;
            r.files.push_back(path);
        }
        // One named section without a File0 fails the whole list, not just that entry.
        if (r.files.empty()) STREAM_RAISE("init failed - no files for CTM available");
        ++count;
    }
    if (count == 0) STREAM_RAISE("init failed - no CTM available");
    ctmCount_ = count;
}

// Hands out one name per call, and an empty name once the list is used up. Opening a database does
// not rewind the position.
void Reader::getNextCTMName(std::string& name) {
    if (nextName_ < ctmCount_) {
        name = ctms_[size_t(nextName_++)].name;
    } else {
        name.clear();
    }
}

// With duplicate names the first entry wins, here as in openCTM. An unknown name raises, so the
// getters below need no check of their own.
int Reader::CTMindexFromName(const std::string& name) const {
    for (int i = 0; i < ctmCount_; ++i)
        if (ctms_[size_t(i)].name == name) return i;
    STREAM_RAISE("CTMindexFromName failed - ctm not found");
}

double Reader::getWestGeoCoord(const std::string& name) const { return ctms_[size_t(CTMindexFromName(name))].westGeoCoord; }
double Reader::getSouthGeoCoord(const std::string& name) const { return ctms_[size_t(CTMindexFromName(name))].southGeoCoord; }
int32_t Reader::getProjection(const std::string& name) const { return ctms_[size_t(CTMindexFromName(name))].projection; }
int32_t Reader::getUTMzone(const std::string& name) const { return ctms_[size_t(CTMindexFromName(name))].utmZone; }
void Reader::getDatum(std::string& datum, const std::string& name) const { datum = ctms_[size_t(CTMindexFromName(name))].datum; }

void Reader::getCTMName(std::string& name) const {
    name = openIndex_ >= 0 ? ctms_[size_t(openIndex_)].name : std::string();
}

// dst must hold getExtraDataSize() bytes, which readHeader keeps at 4096 or less. With no extra
// data dst is not touched and 0 is returned.
int32_t Reader::getExtraData(uint8_t* dst) const {
    if (!extraData_.empty()) std::memcpy(dst, extraData_.data(), extraData_.size());
    return int32_t(extraData_.size());
}

const BandTable& Reader::band_(int band) const {
    // Bands outside 0..6 answer as empty bands instead of reading past the tables.
    static const BandTable kEmpty;
    return band >= 0 && band < kBands ? bands_[band] : kEmpty;
}

bool Reader::isBandPresent(int band) const { return band_(band).layerCount > 0; }

void Reader::closeCTM() {
    // The tables go first, since their layer records hold plain pointers to the managers released
    // below.
    for (BandTable& b : bands_) b = BandTable();
    for (std::unique_ptr<FileManager>& f : files_) {
        f->close();
        // A manager kept as a spare leaves a null pointer behind; one beyond the limit stays in
        // files_ and is destroyed by the clear below.
        if (spareFiles_.size() < size_t(kMaxFiles)) spareFiles_.push_back(std::move(f));
    }
    files_.clear();
    extraData_.clear();
}

// The name is looked up before anything is closed, so an unknown one leaves the open database as
// it was. Files are then merged in list order, and that order decides the layer indices within a
// band. If a later file is refused, the layers of the earlier ones stay in the tables.
void Reader::openCTM(const std::string& name) {
    int index = -1;
    for (int i = 0; i < ctmCount_; ++i)
        if (ctms_[size_t(i)].name == name) {
            index = i;
            break;
        }
    if (index < 0) STREAM_RAISE("openCTM failed - ctm not found");

    closeCTM();
    openIndex_ = index;
    // Cached block tables belong to the previous database's layers; the new layer records start
    // with indexSlot at -1.
    indexCache_->clear();
    openedFileCount_ = 0;
    bandRecordCount_ = 0;
    const CTMRecord& ctm = ctms_[size_t(index)];
    for (size_t f = 0; f < ctm.files.size() && f < size_t(kMaxFiles); ++f) {
        if (spareFiles_.empty()) {
            files_.push_back(std::make_unique<FileManager>(ctm.files[f]));
        } else {
            std::unique_ptr<FileManager> reused = std::move(spareFiles_.back());
            spareFiles_.pop_back();
            reused->reopen(ctm.files[f]);
            files_.push_back(std::move(reused));
        }
        // The manager is already in files_ at this point, so if the header is refused the next
        // closeCTM still closes it.
        readHeader(*files_.back());
        ++openedFileCount_;
    }
}

// Works in two passes: the first parses and checks every band and layer into parsed, the second
// merges them into bands_. A new check belongs before the merge, or a refused file could leave
// half its layers behind.
void Reader::readHeader(FileManager& file) {
    const std::string wrongFormat = "file " + file.getFileName() + " is in a wrong format";
    uint8_t magic[13];
    file.read(0, sizeof magic, magic);
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) STREAM_RAISE(wrongFormat);
    uint8_t version[6];
    file.read(13, sizeof version, version);
    const HeaderLayout* layout = nullptr;
    // Six bytes are compared, so the text's closing zero has to match too.
    if (std::memcmp(version, "02.00", 6) == 0) layout = &kLayout0200;
    else if (std::memcmp(version, "01.10", 6) == 0) layout = &kLayout0110;
    else STREAM_RAISE("file " + file.getFileName() + " version does not match current version");

    header_.resize(layout->size);  // every byte is read over, or the read fails
    // The header is read from offset 0, so the layout's file offsets serve directly as indices
    // into header_.
    file.read(0, layout->size, header_.data());
    const uint8_t* h = header_.data();
    const uint64_t fileSize = file.fileSize();

    // Everything is checked before anything is merged, so a refused file adds nothing.
    const int32_t bandCount = int32_t(plat::le::get32(h + layout->bandCountAt));
    if (bandCount < 0 || bandCount > 4) STREAM_RAISE(wrongFormat);
    const int32_t jpegLength = int32_t(plat::le::get32(h + layout->jpegLengthAt));
    // This bound keeps the later copy inside header_: in the larger layout 111243 + 4096 = 115339,
    // below its 115467 bytes.
    if (jpegLength < 0 || jpegLength > kMaxExtraData) STREAM_RAISE(wrongFormat);

    std::vector<ParsedBand> parsed;
    for (int32_t r = 0; r < bandCount; ++r) {
        const uint8_t* rec = h + layout->bandsAt + size_t(r) * layout->bandRecordSize;
        ParsedBand b;
        b.index = int32_t(plat::le::get32(rec + 0));
        b.layerCount = int32_t(plat::le::get32(rec + 4));
        b.resolution = plat::le::getF32(rec + 8);
        b.maxBlock = int32_t(plat::le::get32(rec + 12));
        b.compression = int32_t(plat::le::get32(rec + 16));
        b.imageMode = int32_t(plat::le::get32(rec + 20));
        b.reserved = int32_t(plat::le::get32(rec + 24));
        // The index selects an element of bands_ and layerCount drives the loop below, so both
        // must be in range before either is used.
        if (b.index < 0 || b.index >= kBands || b.layerCount < 0 || b.layerCount > kMaxLayers) STREAM_RAISE(wrongFormat);
        // A block cannot be larger than its file; the read buffer is this large.
        if (b.maxBlock < 0 || uint64_t(b.maxBlock) > fileSize) STREAM_RAISE(wrongFormat);
        for (int32_t i = 0; i < b.layerCount; ++i) {
            // Entries follow the record's seven 32-bit words. In the older layout entry 2 starts
            // at 28 + 2 * 68 = 164.
            const uint8_t* e = rec + 28 + size_t(i) * layout->entrySize;
            LayerRecord l;
            // The last byte of the 32-byte field is not copied but set to zero, so id is
            // terminated whatever the file holds.
            std::memcpy(l.id, e, 31);
            l.id[31] = 0;
            l.left = int32_t(plat::le::get32(e + 32));
            l.top = int32_t(plat::le::get32(e + 36));
            l.right = int32_t(plat::le::get32(e + 40));
            l.bottom = int32_t(plat::le::get32(e + 44));
            l.quality = int32_t(plat::le::get32(e + 48));
            if (layout->v2) {
                l.blockDimX = int32_t(plat::le::get32(e + 52));
                l.blockDimY = int32_t(plat::le::get32(e + 56));
                l.bandIndex = int32_t(plat::le::get32(e + 60));
                l.widthInBlocks = int32_t(plat::le::get32(e + 64));
                l.heightInBlocks = int32_t(plat::le::get32(e + 68));
                l.tablePos = plat::le::get32(e + 72);
            } else {
                l.blockDimX = l.blockDimY = int32_t(plat::le::get32(e + 52));
                l.bandIndex = b.index;  // the old entry has no band field
                l.widthInBlocks = int32_t(plat::le::get32(e + 56));
                l.heightInBlocks = int32_t(plat::le::get32(e + 60));
                l.tablePos = plat::le::get32(e + 64);
            }
            // Negative sizes must be refused before the product below, where the casts to unsigned
            // would turn them into huge values.
            if (l.blockDimX <= 0 || l.blockDimY <= 0 || l.widthInBlocks < 0 || l.heightInBlocks < 0)
                STREAM_RAISE(wrongFormat);
            // The table has one 32-bit entry per block and one more. A 3 x 2 layer has 7 entries,
            // so its data starts 28 bytes after tablePos. Even the largest positive sizes keep the
            // sum below 2^64, so the comparison with fileSize cannot be fooled by wrapping.
            const uint64_t entries = uint64_t(l.widthInBlocks) * uint64_t(l.heightInBlocks) + 1;
            l.dataBase = l.tablePos + 4 * entries;
            if (l.dataBase > fileSize) STREAM_RAISE(wrongFormat);
            // The record borrows the manager; files_ owns it on the heap, so the address holds
            // when the vector grows.
            l.file = &file;
            b.layers.push_back(l);
        }
        parsed.push_back(std::move(b));
    }
    // Layer indices travel in one byte of the block keys.
    int32_t merged[kBands] = {};
    // Counts start from what earlier files added, and two records of one file may name the same
    // band. With 200 layers present, 60 more make 260 and the file is refused.
    for (int i = 0; i < kBands; ++i) merged[i] = bands_[i].layerCount;
    for (const ParsedBand& b : parsed) {
        merged[b.index] += b.layerCount;
        if (merged[b.index] > kMaxLayers) STREAM_RAISE(wrongFormat);
    }

    bandRecordCount_ += bandCount;
    for (ParsedBand& b : parsed) {
        BandTable& t = bands_[b.index];
        // The first file to bring layers to a band decides its resolution, compression and image
        // mode. Later files add layers and can enlarge the read buffer, but their own values for
        // these fields are dropped.
        if (t.layerCount == 0) {
            t.baseResolution = b.resolution;
            t.compression = b.compression;
            t.imageMode = b.imageMode;
            t.reserved = b.reserved;
            t.maxBlockSize = b.maxBlock;
            t.readBuffer.assign(size_t(b.maxBlock), 0);
            // Starting values outside the expected range, so that the first layer sets both
            // limits.
            t.maxQuality = -100000;
            t.minQuality = 100000;
            t.layers.clear();
        } else if (b.maxBlock > t.maxBlockSize) {
            t.maxBlockSize = b.maxBlock;
            // The old contents need not survive, as the buffer only holds the latest block read.
            // Pointers into it end here.
            t.readBuffer.assign(size_t(b.maxBlock), 0);
        }
        for (const LayerRecord& l : b.layers) {
            t.layers.push_back(l);
            t.maxQuality = std::max(t.maxQuality, l.quality);
            t.minQuality = std::min(t.minQuality, l.quality);
        }
        t.layerCount = int32_t(t.layers.size());
        // Only bands 0 and 2 bring extra data, and each such record replaces the last, so the
        // final file's bytes remain. A jpegLength of 0 leaves it empty.
        if (b.index == 0 || b.index == 2) extraData_.assign(h + layout->jpegAt, h + layout->jpegAt + jpegLength);
    }
}

// The checked access behind every layer getter; query is the getter's name for the error text. A
// band outside the range has layerCount 0, so any layer index raises there as well.
const LayerRecord& Reader::layer_(int band, int layer, const char* query) const {
    const BandTable& b = band_(band);
    if (layer < 0 || layer >= b.layerCount) STREAM_RAISE(std::string(query) + " failed- layer does not exist");
    return b.layers[size_t(layer)];
}

const LayerRecord& Reader::getLayerID(int band, int layer) const { return layer_(band, layer, "getLayerID"); }

// Fills rect in the order left, top, right, bottom, in base samples.
void Reader::getLayerRect(int band, int layer, int32_t rect[4]) const {
    const LayerRecord& l = layer_(band, layer, "getLayerRect");
    rect[0] = l.left;
    rect[1] = l.top;
    rect[2] = l.right;
    rect[3] = l.bottom;
}

int32_t Reader::getLayerQuality(int band, int layer) const { return layer_(band, layer, "getLayerQuality").quality; }
int32_t Reader::getLayerBlockDimX(int band, int layer) const { return layer_(band, layer, "getLayerBlockDimX").blockDimX; }
int32_t Reader::getLayerBlockDimY(int band, int layer) const { return layer_(band, layer, "getLayerBlockDimY").blockDimY; }
int32_t Reader::getLayerWidthInBlocks(int band, int layer) const {
    return layer_(band, layer, "getLayerWidthInBlocks").widthInBlocks;
}
int32_t Reader::getLayerHeightInBlocks(int band, int layer) const {
    return layer_(band, layer, "getLayerHeightInBlocks").heightInBlocks;
}
int32_t Reader::getLayerBandIndex(int band, int layer) const { return layer_(band, layer, "getLayerBandIndex").bandIndex; }
