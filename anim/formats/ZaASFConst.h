// Typed constants and attribute names of skeleton nodes.
//
// A constant named x followed by ".overridable" is boolean and tells whether x may be
// overridden; one named x followed by ".type" is a string naming x's value type. Only
// names without a '.' are plain constants.
#ifndef ZAASFCONST_H
#define ZAASFCONST_H

#include <cfloat>

#include "ZtStr.h"

class ZaASFConst
{
public:
    ZaASFConst() : flag(false) {}
    explicit ZaASFConst(const ZtStr& name) : name(name), flag(false) {}
    virtual ~ZaASFConst() {}

    // A new copy of the constant with every field; the caller owns it.
    virtual ZaASFConst* clone() const = 0;
    virtual bool isBoolean() const { return false; }
    virtual bool isInt() const { return false; }
    virtual bool isFloat() const { return false; }
    virtual bool isDouble() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isTimecode() const { return false; }
    virtual bool isUserDefined() const { return false; }

    ZtStr name;
    bool flag;   // carried by copies only

protected:
    ZaASFConst(const ZaASFConst&) = default;
    ZaASFConst& operator=(const ZaASFConst&) = default;
};

class ZaASFBooleanConst : public ZaASFConst
{
public:
    ZaASFBooleanConst() : value(false) {}
    ZaASFBooleanConst(const ZtStr& name, bool value) : ZaASFConst(name), value(value) {}
    ZaASFBooleanConst(const ZaASFBooleanConst&) = default;

    ZaASFConst* clone() const override { return new ZaASFBooleanConst(*this); }
    bool isBoolean() const override { return true; }

    bool value;
};

class ZaASFStrConst : public ZaASFConst
{
public:
    ZaASFStrConst() {}   // null name, null value
    ZaASFStrConst(const ZtStr& name, const ZtStr& value) : ZaASFConst(name), value(value) {}
    ZaASFStrConst(const ZaASFStrConst&) = default;

    ZaASFConst* clone() const override { return new ZaASFStrConst(*this); }
    bool isString() const override { return true; }

    ZtStr value;   // without quotes
};

class ZaASFRealConst : public ZaASFConst
{
public:
    ZaASFConst* clone() const override = 0;

protected:
    ZaASFRealConst() {}
    explicit ZaASFRealConst(const ZtStr& name) : ZaASFConst(name) {}
    ZaASFRealConst(const ZaASFRealConst&) = default;
};

class ZaASFFloatConst : public ZaASFRealConst
{
public:
    ZaASFFloatConst() : ZaASFFloatConst(ZtStr(), 0.0f) {}
    ZaASFFloatConst(const ZtStr& name, float value)
        : ZaASFRealConst(name), fixedKind(2), fixedIndex(-1), fixedReal(0.0f), fixedFlags(0),
          value(value), lower(-FLT_MAX), upper(FLT_MAX)
    {
    }
    ZaASFFloatConst(const ZaASFFloatConst&) = default;

    ZaASFConst* clone() const override { return new ZaASFFloatConst(*this); }
    bool isFloat() const override { return true; }

    // Fixed at creation and carried by copies.
    int fixedKind;
    int fixedIndex;
    float fixedReal;
    int fixedFlags;

    float value;
    float lower;   // -FLT_MAX: none
    float upper;   // +FLT_MAX: none
};

// A named attribute of a node.
class ZaASFAttr
{
public:
    ZaASFAttr() {}
    explicit ZaASFAttr(const ZtStr& name) : name(name) {}
    ZaASFAttr(const ZaASFAttr&) = default;
    ZaASFAttr& operator=(const ZaASFAttr&) = default;
    virtual ~ZaASFAttr() {}

    ZtStr name;
};

#endif
