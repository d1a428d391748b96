// The common base of the system's textures; it holds nothing.
#ifndef ZTTEXTURE_H
#define ZTTEXTURE_H

class ZtTexture
{
public:
    virtual ~ZtTexture() {}
};

#endif
