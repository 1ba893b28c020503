#include "package/lang/cvPackageNode.h"

#include <algorithm>

namespace ostrel {

// Sibling chains can be long (one per statement of a block): free them in
// a loop rather than by recursion.
cvPackageNode::~cvPackageNode() {
    std::unique_ptr<cvPackageNode> sibling = std::move(nextSibling_);
    while (sibling) sibling = std::move(sibling->nextSibling_);
}

const cvPackageNode* cvPackageNode::child(int index) const {
    const cvPackageNode* node = firstChild_.get();
    for (; node && index > 0; --index) node = node->nextSibling_.get();
    return node;
}

int cvPackageNode::childCount() const {
    int count = 0;
    for (const cvPackageNode* node = firstChild_.get(); node; node = node->nextSibling_.get()) ++count;
    return count;
}

void cvPackageNode::addChild(std::unique_ptr<cvPackageNode> child) {
    if (!child) return;
    height_ = std::max(height_, child->height_ + 1);
    cvPackageNode* raw = child.get();
    if (lastChild_)
        lastChild_->nextSibling_ = std::move(child);
    else
        firstChild_ = std::move(child);
    lastChild_ = raw;
}

std::string cvPackageNode::dump() const {
    std::string text;
    switch (type_) {
        case tok::IDENT:
        case tok::DECINTEGER:
        case tok::HEXINTEGER: text = text_; break;
        case tok::STRING: text = "\"" + text_ + "\""; break;
        default: text = std::string(TokenName(type_));
    }
    if (!firstChild_) return text;
    text = "(" + text;
    for (const cvPackageNode* node = firstChild_.get(); node; node = node->nextSibling_.get())
        text += " " + node->dump();
    return text + ")";
}

}  // namespace ostrel
