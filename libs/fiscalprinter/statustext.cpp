#include "statustext.h"

#include <atomic>
#include <cstring>

namespace QOrvaneFiscalPrinter {

namespace {

// Drivers fill in texts on their worker threads while the program reads the list on its own: a list that
// only grows, pushed without a lock. There are a few dozen templates, each pushed once.
struct Node
{
    const char* source;
    Node* next;
};

std::atomic<Node*> head{nullptr};

bool known(const char* source)
{
    for (Node* node = head.load(std::memory_order_acquire); node; node = node->next) {
        if (node->source == source || std::strcmp(node->source, source) == 0)
            return true;
    }
    return false;
}

} // namespace

QString StatusText::withDetails(const char* source)
{
    if (!known(source)) {
        auto* node = new Node{source, head.load(std::memory_order_relaxed)};
        while (!head.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
        }
    }
    return QString::fromUtf8(source);
}

QList<const char*> StatusText::templates()
{
    QList<const char*> list;
    for (Node* node = head.load(std::memory_order_acquire); node; node = node->next)
        list.append(node->source);
    return list;
}

} // namespace QOrvaneFiscalPrinter
