#pragma once
// Messages that carry a text: a campaign resource from the host (42), a loadout station of a
// formation (43), a radio phrase that was played (44, recorded) and the name of an entity the
// mission load left out (46, recorded). A text travels as a 16-bit bit count and its bytes
// with the terminating zero; a longer text is cut so the encoded message fits 128 bytes.
#include <cstdint>
#include <string_view>

#include "SimUnit/NetMessage.h"

// The text field shared by these messages: at most kMaxChars characters and the zero.
class NetText {
public:
    static constexpr int kCapacity = 123;
    void set(std::string_view text, int maxChars);
    const char* c_str() const { return _bytes; }
    // Bytes on the wire, the zero included.
    int count() const { return _count; }
    void write(BitPackBuffer& buffer) const;
    // False (and the buffer bad) when the count is not whole bytes, exceeds maxChars + 1, or
    // runs past the bytes held.
    bool read(BitPackBuffer& buffer, int maxChars);

private:
    char _bytes[kCapacity + 1] = {};
    int _count = 1;
};

// 42 and 44 share one layout: 16 bits (0), the text, a 16-bit value.
class ResourceMessage : public NetMessage {
public:
    static constexpr int kKind = 42;
    static constexpr int kMaxChars = 119;
    ResourceMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    // Only from the host (or a recording).
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return 60 + 8 * _text.count(); }
    void set(std::string_view text, int value);
    const char* text() const { return _text.c_str(); }
    int textCount() const { return _text.count(); }
    int value() const { return int(_value); }

protected:
    explicit ResourceMessage(int id) : NetMessage(id, 0) {}
    uint32_t _kind = 0;
    NetText _text;
    uint32_t _value = 0;
};

class RadioPhraseMessage : public ResourceMessage {
public:
    static constexpr int kKind = 44;
    RadioPhraseMessage() : ResourceMessage(kKind) {}
    // The wave path below the mission's sound folder.
    void fillFromEvent(const GameEventRecord& event) override;
    // Plays the phrase again while a recording plays (never during a seek).
    int apply() override;
};

class LoadoutStationMessage : public NetMessage {
public:
    static constexpr int kKind = 43;
    // 76 + 8 n bits must fit 1024: n at most 118, so 117 characters.
    static constexpr int kMaxChars = 117;
    LoadoutStationMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return 76 + 8 * _text.count(); }
    void set(int station, std::string_view text, int quantity, int formation);
    const char* text() const { return _text.c_str(); }
    int textCount() const { return _text.count(); }
    int station() const { return int(_station); }
    int quantity() const { return int(_quantity); }
    int formation() const { return int(_formation); }

private:
    uint32_t _station = 0;
    NetText _text;
    uint32_t _quantity = 0;
    uint32_t _formation = 0;
};

class SkippedEntityMessage : public NetMessage {
public:
    static constexpr int kKind = 46;
    static constexpr int kMaxChars = 122;
    SkippedEntityMessage() : NetMessage(kKind, 0) {}
    void fillFromEvent(const GameEventRecord& event) override;
    // The recorder reads these records itself.
    int apply() override { return 0; }
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return 28 + 8 * _text.count(); }
    void set(std::string_view text) { _text.set(text, kMaxChars); }
    const char* text() const { return _text.c_str(); }
    int textCount() const { return _text.count(); }

private:
    NetText _text;
};
