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
        l.index = i;
        l.resolution = resolution;
        l.level = r.getLayerQuality(id_, i);
        int32_t rect[4];
        r.getLayerRect(id_, i, rect);
        l.left = rect[0];
        l.top = rect[1];
        l.right = rect[2];
        l.bottom = rect[3];
        l.band = r.getLayerBandIndex(id_, i);
        l.widthInBlocks = r.getLayerWidthInBlocks(id_, i);
        l.heightInBlocks = r.getLayerHeightInBlocks(id_, i);
        l.blockWidth = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimX(id_, i));
        l.blockHeight = ChannelLayer::clamp32(int64_t(factor_) * r.getLayerBlockDimY(id_, i));
    }
    sortLayers();
}
