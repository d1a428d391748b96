#include "ZaElementIndexer.h"

#include <gtest/gtest.h>

#include "ZaPolygon.h"

namespace {

TEST(ZaElementIndexerTest, SearchIndexerFindsTheFirstEqualPointer)
{
    std::vector<ZaPolygon*> polygons;
    ZaElementSearchIndexer<ZaPolygon> indexer(polygons);
    ZaPolygon a, b;
    EXPECT_EQ(-1, indexer.lookup(&a));
    polygons = {&b, &a, &a};
    EXPECT_EQ(1, indexer.lookup(&a));
    EXPECT_EQ(0, indexer.lookup(&b));
    indexer.remove(&a);   // searches again every time: nothing to keep up to date
    EXPECT_EQ(1, indexer.lookup(&a));
}

}  // namespace
