// The abstract drawing surface: pixel size, clearing, projection set-up and background
// images. The window-system side (making a context current, starting and finishing a
// frame) belongs to the embedding application, which implements the pure operations and
// sets width, height and depthBits.
#ifndef ZGDRAWINGAREA_H
#define ZGDRAWINGAREA_H

#include "ZgLRect.h"
#include "ZtArray.h"
#include "ZtStr.h"

class ZgDrawingArea
{
public:
    typedef void (*ProjectionCallback)(ZgDrawingArea* area, void* userData);

    // An image drawn into the cleared area, centred and then shifted by the offsets.
    struct BackgroundImage
    {
        // 32-bit GL_ABGR_EXT pixels, bottom row first; not owned.
        const void* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Opaque images are drawn unblended.
        bool opaque = false;
        int xOffset = 0;
        int yOffset = 0;
        // Pixel zoom: xScale x zoom across, yScale x zoom up.
        float zoom = 1.0f;
        float xScale = 1.0f;
        float yScale = 1.0f;
        // View-space distance of the image; ZgNoDepth: none (far background).
        float depth = ZgNoDepth;
        float alphaScale = 1.0f;

        bool hasDepth() const { return depth != ZgNoDepth; }
        // Draws centred in an area whose last pixel column and row are given; nothing
        // without pixels.
        void draw(int lastColumn, int lastRow) const;
    };

    ZgDrawingArea();
    // An area that is current stops being current.
    virtual ~ZgDrawingArea();

    // Window-system operations of the embedding application.
    virtual void windowOperation() = 0;
    virtual bool endFrame() = 0;
    virtual void beginFrame() = 0;
    virtual void makeCurrent() = 0;
    virtual void afterFrame() {}
    virtual void releaseCurrent() = 0;
    // Stores the current line width, then calls the projection callback when one is set,
    // else sets a 2D projection that puts integer coordinates on pixel centres.
    virtual void setUpProjection();

    // Bracket drawing into the area; brackets nest, also across areas.
    void beginDraw();
    void endDraw();
    // makeCurrent() and make this area current, leaving the nesting count alone.
    void activate();
    // Clears the colour (and, with clearDepth, the depth) buffer and draws the
    // background images.
    void clear();

    // The array then holds exactly one image: the previous first image (or a default
    // one) with these pixels, size, opaque flag and depth.
    void setBackgroundImage(const void* pixels, int width, int height, bool opaque, float depth);
    // The array then holds exactly a copy of the record.
    void setBackgroundImageRecord(const BackgroundImage& image);
    // The offsets of an image; both 0 when there is no such image.
    void backgroundImageOffset(int& x, int& y, int index) const;

    // The area being drawn, null between draws.
    static ZgDrawingArea* current();
    // Whether brackets nest (on unless turned off): off, the outermost beginDraw starts a
    // frame and the outermost endDraw finishes it.
    static void setNestedDrawing(bool on);

    ZtStr name;
    ZgDrawingArea* previousArea;
    ProjectionCallback projectionCallback;
    void* projectionUserData;
    int lineWidth;
    int width;
    int height;
    bool rgbaMode;                 // clear with a colour, else with a colour index
    bool clearDepth;
    int depthBits;                 // -1 until the embedding application sets it
    bool drawDepthImages;          // the clear also draws the non-opaque images with depth
    unsigned clearValue;           // packed colour (alpha unused) or colour index
    ZtDArray<BackgroundImage> backgroundImages;
    bool backgroundHidden;

private:
    // The images' indexes by decreasing depth.
    ZtDArray<int> depthOrder() const;
    void drawBackgroundFirstPass(const ZtDArray<int>& order) const;
    void drawBackgroundSecondPass(const ZtDArray<int>& order) const;

    ZgDrawingArea(const ZgDrawingArea&) = delete;
    ZgDrawingArea& operator=(const ZgDrawingArea&) = delete;
};

#endif
