// Prints a recording: its header, the entity track's strings and records (time, message id,
// L), the events index and the camera track. With --roundtrip it writes the recording again
// through the recorder's writers, which must give the same bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "multiplayer/MissionRecorder.h"
#include "multiplayer/RecordFile.h"
#include "platform/fs.h"
#include "platform/le.h"

namespace {

struct Record {
    double time = 0.0;
    std::vector<uint8_t> message;
    // The id is spread over two bytes: the top two bits of the first are its bits 0 and 1, the low
    // four bits of the second its bits 2 to 5. Bytes 0x40 0x01 give 1 | 4 = 5. A message shorter
    // than two bytes gives -1.
    int id() const { return message.size() >= 2 ? (message[0] >> 6) | ((message[1] & 0x0F) << 2) : -1; }
};

// The whole file in memory. The offsets in header are those of the file that was read; save works
// out its own.
struct Recording {
    RecordingHeader header;
    std::string mission, aircraft;
    std::vector<Record> entity, camera;
    std::vector<RecordingEvent> events;
    // When false, save writes nothing for this section. When true, even an empty mission keeps its
    // four-byte length.
    bool hasUserMission = false;
    // Stored as -1: the mission file did not read when the recording ended.
    bool userMissionMissing = false;
    std::string userMission;
};

// Errors go to stderr, so that stdout holds the listing alone. main passes the 1 on as its exit
// code.
int fail(const std::string& why) {
    std::fprintf(stderr, "vexa_recdump: %s\n", why.c_str());
    return 1;
}

// The records of [begin, end) of the file; false on the first one that does not frame.
bool readRecords(RecordFile& f, int64_t begin, int64_t end, std::vector<Record>& out) {
    // There is no seek here: records are read from where the file stands, and load has brought it
    // to begin before each call.
    f.setWindow(begin, end);
    uint8_t buffer[160];
    while (f.tell() < end) {
        const int length = f.readRecord(buffer);
        if (length == 0) return false;
        Record r;
        // The first eight bytes of a record are its time and the rest is the message; length
        // counts both.
        r.time = plat::le::getF64(buffer);
        r.message.assign(buffer + 8, buffer + length);
        out.push_back(std::move(r));
    }
    return true;
}

// Takes the sections in file order and stops at the first that does not hold. On failure why tells
// the reason and rec may be half filled, so it is of use only after true.
bool load(const std::string& path, Recording& rec, std::string& why) {
    RecordFile f;
    // The comma sets why first and then returns false; the checks below use the same form.
    if (!f.openRead(path)) return why = "cannot open " + path, false;
    uint8_t head[RecordingHeader::kBytes];
    if (!f.read(head, sizeof head)) return why = "shorter than a header", false;
    rec.header.read(head);
    const RecordingHeader& h = rec.header;
    if (h.version != RecordingHeader::kVersion) return why = "version " + std::to_string(h.version) + ", not 5", false;
    // The offsets serve below as window bounds and in subtractions, so they are checked before the
    // first use.
    if (!h.fits(f.fileSize())) return why = "the header's sections do not fit the file", false;
    f.setWindow(RecordingHeader::kBytes, h.indexOffset);
    f.readString(rec.mission);
    f.readString(rec.aircraft);
    // The two strings are not checked one by one: a failed read shows in the mode.
    if (f.mode() != RecordFile::Reading) return why = "the header strings do not read", false;
    if (!readRecords(f, f.tell(), h.indexOffset, rec.entity)) return why = "a record of the entity track does not frame", false;
    f.setWindow(h.indexOffset, h.userMissionOffset);
    f.seek(h.indexOffset);
    uint8_t count[6];
    // The count stands between two bytes of value 4, so three events read 04 03 00 00 00 04.
    if (!f.read(count, 6) || count[0] != 4 || count[5] != 4) return why = "the events index has no count", false;
    std::vector<Record> entries;
    if (!readRecords(f, h.indexOffset + 6, h.userMissionOffset, entries) || entries.size() != plat::le::get32(count + 1))
        return why = "the events index does not match its count", false;
    for (const Record& e : entries) {
        // The text is taken as a C string on the next line, so without a closing zero the copy
        // would run past the message.
        if (e.message.empty() || e.message.back() != 0) return why = "an event text has no end", false;
        rec.events.push_back({e.time, std::string(reinterpret_cast<const char*>(e.message.data()))});
    }
    rec.hasUserMission = h.userMission != 0;
    if (rec.hasUserMission) {
        f.setWindow(h.userMissionOffset, h.cameraOffset);
        f.seek(h.userMissionOffset);
        uint8_t n[4];
        if (!f.read(n, 4)) return why = "the user mission has no length", false;
        const uint32_t length = plat::le::get32(n);
        if (length != 0xFFFFFFFFu) {
            // Checked before the resize, so that a bad length cannot ask for gigabytes. A section
            // from 100 to 150 holds at most 46 bytes after its length.
            if (int64_t(length) > int64_t(h.cameraOffset) - h.userMissionOffset - 4) return why = "the user mission runs past its section", false;
            rec.userMission.resize(length);
            if (!f.read(rec.userMission.data(), length)) return why = "the user mission does not read", false;
        } else {
            rec.userMissionMissing = true;
        }
    }
    f.setWindow(h.cameraOffset, -1);
    f.seek(h.cameraOffset);
    if (!readRecords(f, h.cameraOffset, f.fileSize(), rec.camera)) return why = "a record of the camera track does not frame", false;
    return true;
}

bool save(const std::string& path, const Recording& rec) {
    RecordFile f;
    if (!f.openWrite(path)) return false;
    // A copy, because the three offsets are set anew from the positions reached while writing; the
    // other fields go out as they were read.
    RecordingHeader h = rec.header;
    // The offsets are known only after the sections are written, so the header's room is held here
    // and filled by overwrite at the end.
    f.writePlaceholder(RecordingHeader::kBytes);
    f.writeString(rec.mission);
    f.writeString(rec.aircraft);
    for (const Record& r : rec.entity) f.writeRecord(r.time, r.message.data(), int(r.message.size()));
    h.indexOffset = uint32_t(f.tell());
    std::string count;
    count.push_back(char(4));
    plat::le::put32(count, uint32_t(rec.events.size()));
    count.push_back(char(4));
    f.writeBytes(count.data(), int64_t(count.size()));
    for (const RecordingEvent& e : rec.events)
        f.writeRecord(e.time, reinterpret_cast<const uint8_t*>(e.text.c_str()), int(e.text.size()) + 1);
    h.userMissionOffset = uint32_t(f.tell());
    if (rec.hasUserMission) {
        std::string n;
        // A missing mission gets the length -1 and no bytes after it, since its text is empty.
        plat::le::put32(n, rec.userMissionMissing ? 0xFFFFFFFFu : uint32_t(rec.userMission.size()));
        f.writeBytes(n.data(), 4);
        f.writeBytes(rec.userMission.data(), int64_t(rec.userMission.size()));
    }
    h.cameraOffset = uint32_t(f.tell());
    for (const Record& r : rec.camera) f.writeRecord(r.time, r.message.data(), int(r.message.size()));
    uint8_t head[RecordingHeader::kBytes];
    h.write(head);
    const bool ok = f.overwrite(0, head, sizeof head);
    f.close();
    return ok;
}

void print(const Recording& rec) {
    const RecordingHeader& h = rec.header;
    std::printf("version %u\nlength %.3f\nindex %u\nuser mission %u (%s)\ncamera %u\nall-out war %d\nsettings %u %u %u\n",
                h.version, h.length, h.indexOffset, h.userMissionOffset, h.userMission ? "present" : "none", h.cameraOffset,
                int(h.allOutWar), h.settings[0], h.settings[1], h.settings[2]);
    std::printf("mission \"%s\"\naircraft \"%s\"\n", rec.mission.c_str(), rec.aircraft.c_str());
    std::printf("entity track %zu records\n", rec.entity.size());
    // L includes the eight bytes of the time, so a 12-byte message prints as 20.
    for (const Record& r : rec.entity) std::printf("  %10.3f  id %2d  L %3zu\n", r.time, r.id(), r.message.size() + 8);
    std::printf("events %zu\n", rec.events.size());
    for (const RecordingEvent& e : rec.events) std::printf("  %10.3f  %s\n", e.time, e.text.c_str());
    std::printf("camera track %zu records\n", rec.camera.size());
    for (const Record& r : rec.camera) std::printf("  %10.3f  id %2d  L %3zu\n", r.time, r.id(), r.message.size() + 8);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--roundtrip") == 0)) {
        std::fprintf(stderr, "usage: vexa_recdump file.rec [--roundtrip out.rec]\n");
        return 2;
    }
    Recording rec;
    std::string why;
    if (!load(argv[1], rec, why)) return fail(std::string(argv[1]) + ": " + why);
    // The listing is printed before the copy is written, so it is there even when save fails.
    print(rec);
    if (argc == 4 && !save(argv[3], rec)) return fail(std::string("cannot write ") + argv[3]);
    return 0;
}
