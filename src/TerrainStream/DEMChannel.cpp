#include "TerrainStream/DEMChannel.h"

#include "TerrainStream/BlockRetriever.h"

DEMChannel::DEMChannel(CTM& owner, int channelId, int factor) : StreamChannel(owner, channelId), factor_(factor) {
    createCaches();
    createFallback();
}

DEMChannel::~DEMChannel() { destroyCaches(); }

void DEMChannel::initLayers(int count) {
    BlockRetriever& r = retriever();
    const float resolution = r.getBandBaseResolution(id_);
    layers_.assign(size_t(count), ChannelLayer());
    for (int i = 0; i < count; ++i) {
        ChannelLayer& l = layers_[size_t(i)];
        l.form = ChannelLayer::Form::DEM;
        readLayerGeometry(l, i, resolution);
        l.blockWidth = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimX(id_, i));
        l.blockHeight = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimY(id_, i));
    }
    sortLayers();
}
