// Pixel rectangles: blocks of 32-bit pixels read from or drawn into the OpenGL frame
// buffer at window coordinates. Pixels are words whose bytes lie in memory in the order
// alpha, blue, green, red (GL_ABGR_EXT, unsigned bytes), rows from the bottom.
#ifndef ZGLRECT_H
#define ZGLRECT_H

#include <cstddef>
#include <cstdint>

// A depth meaning "no depth": the image lies at the far background.
const float ZgNoDepth = 3.4028235e38f;

// Draws width x height pixels with their lower-left corner at window position (x, y),
// which may lie outside the window, at a view-space depth (ZgNoDepth: just in front of
// the far plane) and with GL_ALPHA_SCALE alphaScale. Honours the current pixel zoom.
void ZgDrawPixelsAt(const void* pixels, int x, int y, int width, int height, float depth,
                    float alphaScale);

class Zg_Rect
{
public:
    virtual ~Zg_Rect() {}
    virtual bool isEmpty() const = 0;
    virtual void release() = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Grabs the inclusive window rectangle from the current read buffer; false when no
    // storage could be had (the rectangle is then empty).
    virtual bool read(int x0, int y0, int x1, int y1) = 0;
    // Draws at the rectangle's own place, or with the lower-left corner at (x, y).
    virtual void draw() = 0;
    virtual void drawAt(int x, int y) = 0;
};

// A pixel rectangle kept in memory. Storage comes from allocator (null: new[]) and goes
// back through deallocator (null: delete[]), both given userData; set them directly
// while the rectangle is empty. An empty rectangle has no pixels and draws nothing.
class ZgLRect : public Zg_Rect
{
public:
    typedef void* (*Allocator)(size_t pixelCount, void* userData);
    typedef void (*Deallocator)(void* storage, void* userData);

    ZgLRect();
    // Note the bounds order: both x bounds, then both y bounds. Copies the pixels.
    ZgLRect(const void* pixels, int x0, int x1, int y0, int y1);
    // Takes the other's allocator and deallocator (not its user data), then copies.
    ZgLRect(const ZgLRect& other);
    ZgLRect& operator=(const ZgLRect& other);
    ~ZgLRect() override;

    // Releases, stores the bounds and allocates; false when that fails.
    bool setBounds(int x0, int y0, int x1, int y1);

    bool isEmpty() const override { return pixels_ == nullptr; }
    // Gives the pixels back and sets the bounds to 0.
    void release() override;
    int width() const override { return x1_ - x0_ + 1; }
    int height() const override { return y1_ - y0_ + 1; }
    // Keeps the storage when the pixel count stays the same.
    bool read(int x0, int y0, int x1, int y1) override;
    void draw() override;
    void drawAt(int x, int y) override;

    // The word at column + row x width (the caller stays inside the rectangle).
    void setPixel(int column, int row, unsigned value) { pixels_[column + row * width()] = value; }
    unsigned pixel(int column, int row) const { return pixels_[column + row * width()]; }
    // Every pixel equal to key in the part both rectangles cover (from the lower-left
    // corner) takes the source's pixel.
    void replaceColor(const ZgLRect& source, unsigned key);

    const uint32_t* pixels() const { return pixels_; }
    int x0() const { return x0_; }
    int y0() const { return y0_; }
    int x1() const { return x1_; }
    int y1() const { return y1_; }

    Allocator allocator;
    Deallocator deallocator;
    void* userData;

private:
    // The pixel count of the bounds; 0 when they hold no pixel.
    size_t pixelCount() const;
    // Storage for pixelCount() pixels; false (and empty) when there is none.
    bool allocate();
    void storeBounds(int x0, int y0, int x1, int y1);

    uint32_t* pixels_;
    int x0_;
    int y0_;
    int x1_;
    int y1_;
};

#endif
