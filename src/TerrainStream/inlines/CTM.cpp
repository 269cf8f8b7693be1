// The channel queries the stream object answers from the channel tables.
#include "TerrainStream/CTM.h"
#include "TerrainStream/StreamChannel.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/CTM";

// Cut towards zero; a database far outside 32 bits answers the nearest end.
int metresToInt(double v) {
    // NaN is the one value unequal to itself; it would pass both range tests and has no defined
    // conversion to int.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return int(v);
}
}  // namespace

bool CTM::isChannelOpen(int channel) const { return validChannel(channel) != nullptr; }

int CTM::getChannelMaxQuality(int channel, float x, float z) {
    const StreamChannel* c = validChannel(channel);
    if (!c) STREAM_RAISE("getChannelMaxQuality failed - invalid channelID");
    // Tries layers from index levelTable(0) down to 0 and answers with the first that covers the
    // point. A result of 0 can also mean that no layer does.
    for (int i = c->levelTable(0); i >= 0; --i) {
        const ChannelLayer& l = c->layer(i);
        if (l.contains(x, z)) return l.level;
    }
    return 0;
}

float CTM::getChannelBaseResolution(int channel) {
    const StreamChannel* c = validChannel(channel);
    if (!c) STREAM_RAISE("getChannelBaseResolution failed - invalid channelID");
    return c->layer(0).resolution;
}

void CTM::getChannelDimensions(int channel, int& width, int& height) {
    const StreamChannel* c = validChannel(channel);
    if (!c) STREAM_RAISE("getChannelDimensions failed - invalid channelID");
    const ChannelLayer& l = c->layer(0);
    // Widening before the subtraction keeps the extent from being rounded to float. Edges at -500
    // and 1500 with resolution 2 give 4000.
    width = metresToInt((double(l.right) - l.left) * l.resolution);
    height = metresToInt((double(l.top) - l.bottom) * l.resolution);
}

int CTM::getChannelLowestQuality(int channel) {
    // Unlike the queries above, an unknown channel gives 0 here and raises nothing.
    const StreamChannel* c = this->channel(channel);
    return c ? c->maxLevel() : 0;
}

int CTM::getChannelHighestQuality(int channel) {
    // The smallest level number is the finest, hence minLevel() for the highest quality.
    const StreamChannel* c = this->channel(channel);
    return c ? c->minLevel() : 0;
}
