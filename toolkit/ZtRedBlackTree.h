#ifndef ZTREDBLACKTREE_H
#define ZTREDBLACKTREE_H

// A red-black tree of untyped elements, ordered by a comparison function given to each call.
// The comparison takes (element, element) and returns negative, 0 or positive; the tree never
// holds two equal elements. The tree owns its nodes, not the elements.

#include <cstdint>

typedef int (*ZtRedBlackTreeCompare)(void*, void*);
typedef void (*ZtRedBlackTreeCallback)(void* element, void* user);

struct ZtRedBlackTreeNode {
    enum { Black = 0, Red = 1 };
    ZtRedBlackTreeNode* greater;  // elements that compare greater
    ZtRedBlackTreeNode* smaller;  // elements that compare smaller
    ZtRedBlackTreeNode* parent;
    int32_t color;                // Red or Black
    void* element;
};

class ZtRedBlackTree {
public:
    ZtRedBlackTree();
    // Frees the nodes, not the elements.
    ~ZtRedBlackTree();
    ZtRedBlackTree(const ZtRedBlackTree&) = delete;
    ZtRedBlackTree& operator=(const ZtRedBlackTree&) = delete;

    // The stored element equal to the given one; else the given element, inserted.
    void* findOrInsert(void* element, ZtRedBlackTreeCompare compare);
    // The node whose element compares equal, or null.
    ZtRedBlackTreeNode* find(void* element, ZtRedBlackTreeCompare compare) const;

    // Post-order over a subtree: smaller side, greater side, then the callback (when given)
    // with the node's element and the user value, then the node is freed. The caller resets
    // whatever pointed at the subtree; clear does so for the whole tree.
    static void destroySubtree(ZtRedBlackTreeNode* node, ZtRedBlackTreeCallback callback, void* user);
    // Destroys every node as destroySubtree does, then the tree is empty.
    void clear(ZtRedBlackTreeCallback callback = nullptr, void* user = nullptr);

    int count() const { return m_count; }
    const ZtRedBlackTreeNode* root() const { return m_root; }
    // Number of iterators walking the tree.
    int iteratorCount() const { return *m_iterators; }

private:
    friend class ZtRedBlackTreeIterator;

    void rotateUp(ZtRedBlackTreeNode* node);
    ZtRedBlackTreeNode* split(ZtRedBlackTreeNode* node);

    ZtRedBlackTreeNode* m_root;
    int32_t m_count;
    int32_t* m_iterators;
};

// In-order walk from the smallest element. Registers with the tree while it runs.
class ZtRedBlackTreeIterator {
public:
    explicit ZtRedBlackTreeIterator(ZtRedBlackTree& tree);
    // Unregisters when destroyed before it finished.
    ~ZtRedBlackTreeIterator();
    ZtRedBlackTreeIterator(const ZtRedBlackTreeIterator&) = delete;
    ZtRedBlackTreeIterator& operator=(const ZtRedBlackTreeIterator&) = delete;

    // The current element, then moves to the next greater one; after the greatest the
    // iterator unregisters and is finished. A finished iterator returns null.
    void* next();
    bool finished() const { return m_tree == nullptr; }

private:
    ZtRedBlackTree* m_tree;
    ZtRedBlackTreeNode* m_node;
};

#endif
