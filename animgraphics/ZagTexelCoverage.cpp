/*
 * Decides whether a textured polygon takes in texels that are not fully opaque, with texture
 * coordinates that may repeat the texture in either direction. Summed counts over the polygon's
 * bounding box settle the plain cases, and only mixed boxes are scanned texel by texel. Where an
 * answer would be unreliable or too costly it is true. The count tables are built once per pixel
 * buffer and kept in a cache that the caller holds.
 */
#include "ZagTexelCoverage.h"

#include <cmath>
#include <memory>
#include <vector>

#include "ZaMaterial.h"
#include "ZgTexture.h"
#include "ZtPoint.h"
#include "ZtPolygon.h"

namespace {

const double CoordinateLimit = 1073741824.0;   // 2^30 texels
const long long PeriodLimit = 64;
const long long ScanLimit = 16777216;           // 2^24 texels

// Rounds down where C++ division rounds towards zero, so tiles left of the origin number
// correctly: -1 by 4 gives tile -1, and floorMod gives offset 3.
long long floorDiv(long long a, long long p)
{
    long long q = a / p;
    if ((a % p != 0) && ((a < 0) != (p < 0)))
        --q;
    return q;
}

long long floorMod(long long a, long long p) { return a - floorDiv(a, p) * p; }

struct Piece
{
    long long tile;
    int from;
    int to;
};

// [a, b) cut at the multiples of p, each piece in texture offsets of its tile.
void splitRange(long long a, long long b, int p, std::vector<Piece>& out)
{
    // For a = -2, b = 5, p = 4 the pieces are tile -1 from 2 to 4, tile 0 from 0 to 4 and tile 1
    // from 0 to 1. An empty range gives no piece.
    long long tile = floorDiv(a, p);
    long long offset = floorMod(a, p);
    const long long lastTile = floorDiv(b, p);
    const long long lastOffset = floorMod(b, p);
    while (tile < lastTile) {
        out.push_back({tile, static_cast<int>(offset), p});
        offset = 0;
        ++tile;
    }
    if (offset != lastOffset)
        out.push_back({tile, static_cast<int>(offset), static_cast<int>(lastOffset)});
}

} // namespace

// The cache owns its tables, so references obtained from ZagTexelSums end here.
void ZagClearTexelSumCache(ZagTexelSumCache& cache)
{
    for (auto& entry : cache)
        delete entry.second;
    cache.clear();
}

const ZgTexelSumTable& ZagTexelSums(ZagTexelSumCache& cache, const ZgTexture& texture)
{
    // The key is the address of the pixels alone. After pixels are changed in place, or their
    // memory is reused, the old table would still be found, so the cache has to be cleared first.
    auto found = cache.find(texture.pixels);
    if (found != cache.end())
        return *found->second;
    auto table = std::make_unique<ZgTexelSumTable>();
    ZgBuildTransparencySums(*table, texture.pixels, texture.width, texture.height, texture.components);
    ZgTexelSumTable* kept = table.release();
    cache.emplace(texture.pixels, kept);
    return *kept;
}

bool ZagCoversTransparentTexels(ZgTexture* texture, const ZaTextureCoords* coords, int count,
                                const ZgTexelSumTable& sums)
{
    if (!texture || texture->textureType() != 0 || count <= 0 || !coords)
        return false;
    const int W = texture->width;
    const int H = texture->height;
    if (W <= 0 || H <= 0 || !texture->pixels)
        return false;
    // A table of another size cannot be read safely: leave the polygon with the
    // transparent ones.
    if (sums.width != W || sums.height != H || sums.sums.count() < W * H)
        return true;

    ZtArray<ZtPoint2D> polygon;
    polygon.setSize(count);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        const double x = static_cast<double>(coords[i].s) * W;
        const double y = static_cast<double>(coords[i].t) * H;
        // Keeps the later conversions to long long within range and rejects NaN and infinity.
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > CoordinateLimit ||
            std::fabs(y) > CoordinateLimit)
            return true;
        polygon[i] = ZtPoint2D(coords[i].s * W, coords[i].t * H);
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    // Rounded outwards to whole texels, so the box contains every texel the polygon touches.
    const long long x0 = static_cast<long long>(std::floor(minX));
    const long long x1 = static_cast<long long>(std::ceil(maxX));
    const long long y0 = static_cast<long long>(std::floor(minY));
    const long long y1 = static_cast<long long>(std::ceil(maxY));
    if (floorDiv(x1, W) - floorDiv(x0, W) > PeriodLimit || floorDiv(y1, H) - floorDiv(y0, H) > PeriodLimit)
        return true;

    std::vector<Piece> rows;
    std::vector<Piece> columns;
    splitRange(y0, y1, H, rows);
    splitRange(x0, x1, W, columns);
    bool allEmpty = true;
    bool allFull = true;
    for (const Piece& py : rows) {
        for (const Piece& px : columns) {
            if (px.from == 0 && px.to == W && py.from == 0 && py.to == H) {
                const float kx0 = static_cast<float>(px.tile * W);
                const float kx1 = static_cast<float>((px.tile + 1) * W);
                const float ky0 = static_cast<float>(py.tile * H);
                const float ky1 = static_cast<float>((py.tile + 1) * H);
                if (ZtPointInPolygon2D(polygon, kx0, ky0) && ZtPointInPolygon2D(polygon, kx0, ky1) &&
                    ZtPointInPolygon2D(polygon, kx1, ky1) && ZtPointInPolygon2D(polygon, kx1, ky0))
                    return true;
            }
            const int w = px.to - px.from;
            const int h = py.to - py.from;
            const int n = ZgCountTransparentTexels(sums, px.from, py.from, w, h);
            if (n != 0)
                allEmpty = false;
            // Widened before multiplying, as w * h could overflow an int.
            if (static_cast<long long>(n) != static_cast<long long>(w) * h)
                allFull = false;
        }
    }
    // The order matters: a box of zero width or height yields no pieces and leaves both flags
    // true, and is answered here with false.
    if (allEmpty)
        return false;
    // With every texel in the box counted as transparent, the polygon's shape no longer matters.
    if (allFull)
        return true;

    if ((x1 - x0) * (y1 - y0) > ScanLimit)
        return true;
    // The box also holds texels outside the polygon, so a texel counts only if its centre, half a
    // texel in, lies inside. The alpha test comes first and spares opaque texels the polygon test.
    for (long long y = y0; y < y1; ++y) {
        const int ty = static_cast<int>(floorMod(y, H));
        for (long long x = x0; x < x1; ++x) {
            const int tx = static_cast<int>(floorMod(x, W));
            if (ZgPixelAlpha(texture->pixels, W, H, texture->components, tx, ty) <= 254 &&
                ZtPointInPolygon2D(polygon, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                return true;
        }
    }
    return false;
}
