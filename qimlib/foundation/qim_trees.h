#pragma once
// CTreeNode: a tree node that owns its payload and, by default, its child nodes.

#include "foundation/qim_arrayptr.h"
#include "foundation/qim_ownedptr.h"

#include <type_traits>

template <class T>
class CTreeNode {
public:
    CTreeNode() = default;
    explicit CTreeNode(T *payload) { data_.Set(payload); }
    CTreeNode(const CTreeNode &) = delete;
    CTreeNode &operator=(const CTreeNode &) = delete;
    virtual ~CTreeNode()
    {
        if (ownsChildren_)
            children_.DeleteAll();
        data_.Reset();
    }

    int GetChildrenCount() const { return children_.GetCount(); }
    bool HasChildren() const { return children_.GetCount() > 0; }
    CTreeNode *GetChild(int index) const { return children_.GetAt(index); }
    T *GetData() const { return data_.Get(); }

    // The payload is owned by the new node and deleted with it. A payload that is itself a node of
    // this tree (and carries no payload of its own) is the child node: no second node wraps it.
    CTreeNode *AddChild(T *payload)
    {
        if constexpr (std::is_base_of_v<CTreeNode, T>) {
            CTreeNode *self = payload;
            if (self && !self->data_) {
                self->data_.Set(payload, false);
                children_.Add(self);
                return self;
            }
        }
        auto *node = new CTreeNode(payload);
        children_.Add(node);
        return node;
    }

    bool OwnsChildren() const { return ownsChildren_; }
    void SetOwnsChildren(bool owns) { ownsChildren_ = owns; }

private:
    bool ownsChildren_ = true;
    CArrayPtr<CTreeNode> children_;
    COwnedPtr<T> data_;
};
