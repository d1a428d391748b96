// Helpers shared by the model tests: the global status chain as a list of texts, fixture
// files, and index lists of model data (files and scratch directories: TestSupport.h).
#ifndef MODELTESTUTIL_H
#define MODELTESTUTIL_H

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ZaModelData.h"
#include "ZtStatus.h"

// Every message of the global chain, newest first, each prefixed "E: " or "W: ".
inline std::vector<std::string> statusMessages()
{
    std::vector<std::string> out;
    for (const ZtStatus* s = ZtGlobalStatus().latest(); s; s = s->older())
        out.push_back(std::string(s->isError() ? "E: " : "W: ") + s->message().chars());
    return out;
}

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

// The path of a file in the fixtures directory of these tests.
inline std::string fixture(const char* name)
{
    return std::string(RIGSMITH_FIXTURES) + "/" + name;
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
