/*
 * Keeps untyped elements sorted in a red-black tree whose nodes know their parents. Insertion is
 * one pass downwards: a node met with two red children is split on the way, so the new red leaf
 * can be repaired at its grandparent without climbing back to the root. No comparison is stored,
 * so the calls on one tree must pass comparisons that agree on the order. Iterators step through
 * the parent pointers and share the tree's iterator counter, so an unfinished one must end before
 * the tree is destroyed.
 */
#include "ZtRedBlackTree.h"

namespace {

// A missing child counts as black, so split and findOrInsert can ask about null children directly.
bool isRed(const ZtRedBlackTreeNode* node)
{
    return node && node->color == ZtRedBlackTreeNode::Red;
}

} // namespace

ZtRedBlackTree::ZtRedBlackTree() : m_root(nullptr), m_count(0), m_iterators(new int32_t(0)) {}

ZtRedBlackTree::~ZtRedBlackTree()
{
    clear();
    delete m_iterators;
}

// The recursion goes as deep as the subtree is high, which the balancing keeps logarithmic in the
// number of elements.
void ZtRedBlackTree::destroySubtree(ZtRedBlackTreeNode* node, ZtRedBlackTreeCallback callback, void* user)
{
    if (!node)
        return;
    destroySubtree(node->smaller, callback, user);
    destroySubtree(node->greater, callback, user);
    if (callback)
        callback(node->element, user);
    delete node;
}

void ZtRedBlackTree::clear(ZtRedBlackTreeCallback callback, void* user)
{
    destroySubtree(m_root, callback, user);
    m_root = nullptr;
    m_count = 0;
}

ZtRedBlackTreeNode* ZtRedBlackTree::find(void* element, ZtRedBlackTreeCompare compare) const
{
    ZtRedBlackTreeNode* n = m_root;
    while (n) {
        // The sought element is the first argument, as in findOrInsert; swapping the two would
        // turn the sign and lead down the wrong side.
        const int c = compare(element, n->element);
        if (c == 0)
            return n;
        n = c < 0 ? n->smaller : n->greater;
    }
    return nullptr;
}

// Moves a node above its parent, keeping every parent pointer up to date.
void ZtRedBlackTree::rotateUp(ZtRedBlackTreeNode* node)
{
    // The node must have a parent. Colours are left to the caller.
    ZtRedBlackTreeNode* p = node->parent;
    ZtRedBlackTreeNode* g = p->parent;
    // The subtree between the two nodes changes sides: when 20 rises above 30, its greater child
    // 25 becomes the smaller child of 30.
    if (node == p->smaller) {
        p->smaller = node->greater;
        if (p->smaller)
            p->smaller->parent = p;
        node->greater = p;
    } else {
        p->greater = node->smaller;
        if (p->greater)
            p->greater->parent = p;
        node->smaller = p;
    }
    p->parent = node;
    node->parent = g;
    if (!g)
        m_root = node;
    else if (g->smaller == p)
        g->smaller = node;
    else
        g->greater = node;
}

// Makes the node red and its children black; when its parent is red too, rebalances at the
// grandparent. Returns the node that now stands where the node stood on the path.
ZtRedBlackTreeNode* ZtRedBlackTree::split(ZtRedBlackTreeNode* node)
{
    node->color = ZtRedBlackTreeNode::Red;
    if (node->smaller)
        node->smaller->color = ZtRedBlackTreeNode::Black;
    if (node->greater)
        node->greater->color = ZtRedBlackTreeNode::Black;
    ZtRedBlackTreeNode* p = node->parent;
    if (!p) {
        node->color = ZtRedBlackTreeNode::Black;  // the root stays black
        return node;
    }
    if (!isRed(p))
        return node;
    // A red parent is never the root, so the grandparent exists.
    ZtRedBlackTreeNode* g = p->parent;
    g->color = ZtRedBlackTreeNode::Red;
    ZtRedBlackTreeNode* up = p;
    // An inner node needs two rotations. With g=30, p=10 and node=20, the first puts 20 above 10
    // and the second puts it above 30. With the outer chain 30, 20, 10 only p=20 rises. Either way
    // 20 ends black over red 10 and 30.
    if ((node == p->smaller) != (p == g->smaller)) {
        rotateUp(node);
        up = node;
    }
    rotateUp(up);
    up->color = ZtRedBlackTreeNode::Black;
    return up;
}

void* ZtRedBlackTree::findOrInsert(void* element, ZtRedBlackTreeCompare compare)
{
    if (!m_root) {
        m_root = new ZtRedBlackTreeNode{nullptr, nullptr, nullptr, ZtRedBlackTreeNode::Black, element};
        m_count = 1;
        return element;
    }
    ZtRedBlackTreeNode* x = m_root;
    int c;
    for (;;) {
        c = compare(element, x->element);
        if (c == 0)
            return x->element;
        if (isRed(x->smaller) && isRed(x->greater)) {
            ZtRedBlackTreeNode* up = split(x);
            // An outer rotation put the former parent here, so the result of the last comparison
            // belongs to the wrong node. After an inner rotation x itself rose and c still holds.
            if (up != x) {
                x = up;
                c = compare(element, x->element);
            }
        }
        ZtRedBlackTreeNode* child = c < 0 ? x->smaller : x->greater;
        if (!child)
            break;
        x = child;
    }
    // A red leaf leaves the number of black nodes on each path unchanged; split then only has to
    // deal with a red parent.
    ZtRedBlackTreeNode* leaf = new ZtRedBlackTreeNode{nullptr, nullptr, x, ZtRedBlackTreeNode::Red, element};
    if (c < 0)
        x->smaller = leaf;
    else
        x->greater = leaf;
    ++m_count;
    split(leaf);
    m_root->color = ZtRedBlackTreeNode::Black;
    m_root->parent = nullptr;
    return element;
}

// ---------------------------------------------------------------- ZtRedBlackTreeIterator

ZtRedBlackTreeIterator::ZtRedBlackTreeIterator(ZtRedBlackTree& tree) : m_tree(nullptr), m_node(nullptr)
{
    // For an empty tree the iterator starts out finished and is never counted.
    if (!tree.m_root)
        return;
    m_tree = &tree;
    ++*tree.m_iterators;
    m_node = tree.m_root;
    while (m_node->smaller)
        m_node = m_node->smaller;
}

ZtRedBlackTreeIterator::~ZtRedBlackTreeIterator()
{
    if (m_tree)
        --*m_tree->m_iterators;
}

void* ZtRedBlackTreeIterator::next()
{
    if (!m_tree)
        return nullptr;
    void* element = m_node->element;
    if (m_node->greater) {
        m_node = m_node->greater;
        while (m_node->smaller)
            m_node = m_node->smaller;
    } else {
        // Without a greater side the successor is the first ancestor reached from its smaller
        // side. In the tree 20 with children 10 and 30, 10 leads to 20, while 30 climbs past 20 to
        // null, the end.
        ZtRedBlackTreeNode* from = m_node;
        m_node = m_node->parent;
        while (m_node && from == m_node->greater) {
            from = m_node;
            m_node = m_node->parent;
        }
    }
    // Clearing m_tree along with the count keeps the destructor from counting down a second time.
    if (!m_node) {
        --*m_tree->m_iterators;
        m_tree = nullptr;
    }
    return element;
}
