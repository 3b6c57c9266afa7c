// The render queue's rings of guest nodes: each node's prev and next close
// the ring through its head.
#pragma once

template <class Node>
void VtgRing__InsertAfter(Node *pos, Node *node)
{
    Node *next = pos->next.get();
    node->prev = pos;
    node->next = next;
    next->prev = node;
    pos->next = node;
}
