// Four-component homogeneous coordinates (x, y, z, w) and the 4x4 matrix of four of them as
// rows. Row vectors: a coordinate is transformed as v·H.
#ifndef ZTHOMOGENCOORD_H
#define ZTHOMOGENCOORD_H

#include <iosfwd>

class ZtHomogenMatrix;

// Polymorphic so that it can serve as a base class.
class ZtHomogenCoord {
public:
    float x;
    float y;
    float z;
    float w;

    // (0, 0, 0, 0)
    ZtHomogenCoord() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    ZtHomogenCoord(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
    ZtHomogenCoord(const ZtHomogenCoord& other) : x(other.x), y(other.y), z(other.z), w(other.w) {}
    virtual ~ZtHomogenCoord();

    ZtHomogenCoord& operator=(const ZtHomogenCoord& other);
    void set(float px, float py, float pz, float pw);
    void set(const float values[4]);
    void get(float values[4]) const;
    // Component by index: 0 x, 1 y, 2 z, 3 w.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }

    // (x, y, z, w) = (x, y, z, w)·H
    void transform(const ZtHomogenMatrix& h);
};

// Writes "[ x  y  z  w ]" with the stream's number format.
std::ostream& operator<<(std::ostream& os, const ZtHomogenCoord& c);

class ZtHomogenMatrix {
public:
    ZtHomogenCoord rows[4];

    // Four zero rows.
    ZtHomogenMatrix() {}
    // Four zero rows; a false flag then puts 1 on the diagonal (the identity), a true flag
    // keeps the zero matrix.
    explicit ZtHomogenMatrix(bool zero);
    ZtHomogenMatrix(const ZtHomogenMatrix& other);
    ZtHomogenMatrix(const ZtHomogenCoord& r0, const ZtHomogenCoord& r1, const ZtHomogenCoord& r2,
                    const ZtHomogenCoord& r3);
    ~ZtHomogenMatrix();

    // The transpose of other.
    static ZtHomogenMatrix transposeOf(const ZtHomogenMatrix& other);

    ZtHomogenMatrix& operator=(const ZtHomogenMatrix& other);
    // Sixteen floats, row by row, x, y, z, w of each row.
    void get(float values[16]) const;
    void set(const float values[16]);

    // Row r; H[r][c] is component c (x, y, z, w) of row r.
    ZtHomogenCoord& operator[](int r) { return rows[r]; }
    const ZtHomogenCoord& operator[](int r) const { return rows[r]; }
};

// "[" and a line end, then each row as "  " and the coordinate and a line end, then "]" and a
// line end; every line end flushes.
std::ostream& operator<<(std::ostream& os, const ZtHomogenMatrix& h);

extern const ZtHomogenMatrix ZtIdentityHomogenMatrix;
extern const ZtHomogenMatrix ZtZeroHomogenMatrix;

#endif
