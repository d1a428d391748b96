// Whether a textured polygon shows a texel that is not fully opaque, decided from the
// texture's summed-area table of such texels with a texel scan only where it cannot tell.
#ifndef ZAGTEXELCOVERAGE_H
#define ZAGTEXELCOVERAGE_H

#include <map>

class ZaTextureCoords;
class ZgTexture;
struct ZgTexelSumTable;

// Summed-area tables by texture pixel buffer; the tables are owned by the cache's holder
// and freed by ZagClearTexelSumCache.
using ZagTexelSumCache = std::map<const unsigned char*, ZgTexelSumTable*>;
void ZagClearTexelSumCache(ZagTexelSumCache& cache);
// The cache's table for a two-dimensional texture with pixels, built when absent.
const ZgTexelSumTable& ZagTexelSums(ZagTexelSumCache& cache, const ZgTexture& texture);

// True when the polygon of count texture coordinates covers a texel of the
// two-dimensional, repeating texture whose alpha is below 255. False for other texture
// kinds and for count 0. Coordinates that are not finite or lie beyond 2^30 texels, a
// polygon spanning more than 64 repetitions, or a scan of more than 2^24 texels answer
// true at once: the polygon is then drawn with the transparent ones.
bool ZagCoversTransparentTexels(ZgTexture* texture, const ZaTextureCoords* coords, int count,
                                const ZgTexelSumTable& sums);

#endif
