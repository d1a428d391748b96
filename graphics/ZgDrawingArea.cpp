/*
 * Tracks which drawing area is being drawn and clears an area together with its background images.
 * beginDraw and endDraw share one file-wide current area and nesting count, so each begin needs
 * its matching end. clear wipes the buffers, sorts the image indexes from far to near and hands
 * that order to two passes, which tell images apart by their opaque flag and by whether they have
 * a depth. Context switching and frame handling go through virtual calls that the derived class
 * supplies.
 */
#include "ZgDrawingArea.h"

#include <cmath>

#include "ZgGL.h"

namespace {

ZgDrawingArea* currentArea = nullptr;
int drawNesting = 0;
bool nestedDrawing = true;

void swapEntries(ZtDArray<int>& order, ZtDArray<float>& depths, int a, int b)
{
    const int i = order[a];
    order[a] = order[b];
    order[b] = i;
    const float d = depths[a];
    depths[a] = depths[b];
    depths[b] = d;
}

// Quicksort by decreasing depth: the middle element is the pivot; recursion on the left
// part, a loop on the right one.
void sortByDecreasingDepth(ZtDArray<int>& order, ZtDArray<float>& depths, int first, int last)
{
    while (first < last) {
        swapEntries(order, depths, first, (first + last) / 2);
        int split = first;
        // Entries first + 1 to split are deeper than the pivot, which waits at first until the
        // scan is over; swapping it to split then puts it in its final place.
        for (int i = first + 1; i <= last; ++i)
            if (depths[i] > depths[first])
                swapEntries(order, depths, ++split, i);
        swapEntries(order, depths, first, split);
        sortByDecreasingDepth(order, depths, first, split - 1);
        first = split + 1;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Background images

void ZgDrawingArea::BackgroundImage::draw(int lastColumn, int lastRow) const
{
    if (!pixels)
        return;
    // An area 101 pixels wide and an unshifted image 104 wide at zoom 1 give (101 - 104) / 2 =
    // -1.5, floored to -2; a bare int conversion would round towards zero and give -1.
    const float zoomX = xScale * zoom;
    const float zoomY = yScale * zoom;
    ZgPixelZoom(zoomX, zoomY);
    const float x = std::floor(float(xOffset) + (float(lastColumn + 1) - float(width) * zoomX) / 2.0f);
    const float y = std::floor(float(yOffset) + (float(lastRow + 1) - float(height) * zoomY) / 2.0f);
    ZgDrawPixelsAt(pixels, int(x), int(y), width, height, depth, alphaScale);
    // Pixel zoom is lasting OpenGL state, so it goes back to 1 for later pixel drawing.
    ZgPixelZoom(1.0f, 1.0f);
}

// ---------------------------------------------------------------------------------------
// ZgDrawingArea

ZgDrawingArea::ZgDrawingArea()
    : previousArea(nullptr),
      projectionCallback(nullptr),
      projectionUserData(nullptr),
      lineWidth(0),
      width(-1),
      height(-1),
      rgbaMode(false),
      clearDepth(false),
      depthBits(-1),
      drawDepthImages(true),
      clearValue(0),
      backgroundHidden(false)
{
}

ZgDrawingArea::~ZgDrawingArea()
{
    if (currentArea == this)
        currentArea = nullptr;
}

ZgDrawingArea* ZgDrawingArea::current()
{
    return currentArea;
}

// Both brackets read this flag at the time of the call, so switch it only while no bracket is
// open: previousArea is recorded in nested mode alone.
void ZgDrawingArea::setNestedDrawing(bool on)
{
    nestedDrawing = on;
}

void ZgDrawingArea::beginDraw()
{
    if (!nestedDrawing) {
        // Only the outermost bracket starts a frame, and it does so before the context is made
        // current; inner ones just switch context and count.
        if (drawNesting == 0)
            beginFrame();
        makeCurrent();
        currentArea = this;
        ++drawNesting;
        return;
    }
    // When B begins inside A, B remembers A, and ending B makes A current again.
    previousArea = currentArea;
    if (currentArea != this) {
        makeCurrent();
        currentArea = this;
    }
    ++drawNesting;
}

void ZgDrawingArea::endDraw()
{
    --drawNesting;
    if (!nestedDrawing) {
        // If endFrame returns false, the area stays current and its context is not released.
        if (drawNesting == 0 && endFrame()) {
            afterFrame();
            releaseCurrent();
            currentArea = nullptr;
        }
        return;
    }
    if (drawNesting > 0) {
        if (currentArea != previousArea) {
            afterFrame();
            previousArea->makeCurrent();
            currentArea = previousArea;
        }
    } else {
        // With nesting on, the outermost end only forgets the area; neither afterFrame nor
        // releaseCurrent is called.
        currentArea = nullptr;
    }
}

void ZgDrawingArea::activate()
{
    makeCurrent();
    currentArea = this;
}

void ZgDrawingArea::setUpProjection()
{
    lineWidth = ZgGetLineWidth();
    // The half-pixel shift of the default projection makes a width of 640 span -0.5 to 639.5, so x
    // = 0 is the centre of the first column.
    if (projectionCallback)
        projectionCallback(this, projectionUserData);
    else
        ZgOrtho2D(-0.5f, float(width) - 0.5f, -0.5f, float(height) - 0.5f);
}

void ZgDrawingArea::clear()
{
    if (rgbaMode)
        ZgClearColor(clearValue & 0x00FFFFFFu);
    else
        ZgClearIndex(clearValue);
    ZgClearColorBuffer();
    if (clearDepth)
        ZgClearDepthBuffer();
    if (backgroundHidden || backgroundImages.count() == 0)
        return;
    const ZtDArray<int> order = depthOrder();
    drawBackgroundFirstPass(order);
    if (drawDepthImages)
        drawBackgroundSecondPass(order);
}

ZtDArray<int> ZgDrawingArea::depthOrder() const
{
    const int n = backgroundImages.count();
    ZtDArray<int> order;
    ZtDArray<float> depths;
    order.resize(n);
    depths.resize(n);
    for (int i = 0; i < n; ++i) {
        order[i] = i;
        depths[i] = backgroundImages[i].depth;
    }
    // With no images last is -1 and the sort does nothing.
    sortByDecreasingDepth(order, depths, 0, n - 1);
    return order;
}

void ZgDrawingArea::drawBackgroundFirstPass(const ZtDArray<int>& order) const
{
    const int lastColumn = width - 1;
    const int lastRow = height - 1;
    const int n = order.count();
    for (int i = 0; i < n; ++i) {
        const BackgroundImage& image = backgroundImages[order[i]];
        if (image.opaque)
            image.draw(lastColumn, lastRow);
    }
    // Factors 6 and 7 index the table in ZgGL.cpp: source alpha and one minus source alpha. Depth
    // writes are off, so these blended images leave the depth buffer as it was.
    ZgBlendFunc(6, 7);
    ZgDepthMask(false);
    for (int i = 0; i < n; ++i) {
        const BackgroundImage& image = backgroundImages[order[i]];
        if (!image.opaque && !image.hasDepth())
            image.draw(lastColumn, lastRow);
    }
    // Depth writes must come back on, since OpenGL also applies the mask to clearing the depth
    // buffer. Factors 1 and 0 switch blending off.
    ZgDepthMask(true);
    ZgBlendFunc(1, 0);
    // Opaque images with a depth were already drawn in the first loop; this repeats them after the
    // blended images that have none.
    for (int i = 0; i < n; ++i) {
        const BackgroundImage& image = backgroundImages[order[i]];
        if (image.opaque && image.hasDepth())
            image.draw(lastColumn, lastRow);
    }
}

void ZgDrawingArea::drawBackgroundSecondPass(const ZtDArray<int>& order) const
{
    const int n = order.count();
    for (int i = 0; i < n; ++i) {
        const BackgroundImage& image = backgroundImages[order[i]];
        if (!image.opaque && image.hasDepth())
            image.draw(width - 1, height - 1);
    }
}

void ZgDrawingArea::setBackgroundImage(const void* pixels, int width, int height, bool opaque, float depth)
{
    // Starting from the old first image carries over its offsets, zoom, scales and alphaScale.
    // Only the pointer to the pixels is stored, so the caller keeps them alive while the image is
    // in use.
    BackgroundImage image;
    if (backgroundImages.count() > 0)
        image = backgroundImages[0];
    image.pixels = pixels;
    image.width = width;
    image.height = height;
    image.opaque = opaque;
    image.depth = depth;
    setBackgroundImageRecord(image);
}

void ZgDrawingArea::setBackgroundImageRecord(const BackgroundImage& image)
{
    const BackgroundImage copy = image;   // image may lie in the array
    backgroundImages.resize(1);
    backgroundImages[0] = copy;
}

void ZgDrawingArea::backgroundImageOffset(int& x, int& y, int index) const
{
    if (index < 0 || index >= backgroundImages.count()) {
        x = 0;
        y = 0;
        return;
    }
    x = backgroundImages[index].xOffset;
    y = backgroundImages[index].yOffset;
}
