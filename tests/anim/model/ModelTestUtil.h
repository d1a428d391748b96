// Helpers shared by the model tests: the newest message, input streams and index lists of
// model data (message lists, fixtures, files and scratch directories: TestSupport.h).
#ifndef MODELTESTUTIL_H
#define MODELTESTUTIL_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaModelData.h"
#include "ZtStatus.h"

// The newest message's text, "" when the chain is empty.
inline std::string newestMessage()
{
    const ZtStatus* s = ZtGlobalStatus().latest();
    return s ? std::string(s->message().chars()) : std::string();
}

inline void clearStatus()
{
    ZtGlobalStatus().clear();
}

// An input stream over a copy of the text.
inline std::istringstream input(const std::string& text)
{
    return std::istringstream(text);
}

// A MATERIAL_GROUP naming the material, without elements.
inline ZaMDMaterialGroup group(const char* material)
{
    ZaMDMaterialGroup g;
    g.materialName = material;
    return g;
}

// Appends one list of vertex indices.
inline void addList(ZaMDIndexLists<int>& lists, std::initializer_list<int> items)
{
    std::vector<int> v(items);
    lists.appendList(v.data(), static_cast<int>(v.size()));
}

// All entries of the lists, back to back.
inline std::vector<int> listValues(const ZaMDIndexLists<int>& lists)
{
    return std::vector<int>(lists.values.items(), lists.values.items() + lists.values.count());
}

#endif
