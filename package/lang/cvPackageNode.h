// A node of the package tree: token type, text and line, with a first child
// and a next sibling. A node owns its children and the siblings after it.
#pragma once

#include <memory>
#include <string>

#include "package/lang/Token.h"

namespace ostrel {

class cvPackageNode {
public:
    cvPackageNode(int type, std::string text, int line) : type_(type), text_(std::move(text)), line_(line) {}
    explicit cvPackageNode(Token token) : cvPackageNode(token.type, std::move(token.text), token.line) {}
    ~cvPackageNode();
    cvPackageNode(const cvPackageNode&) = delete;
    cvPackageNode& operator=(const cvPackageNode&) = delete;

    int type() const { return type_; }
    const std::string& text() const { return text_; }
    int line() const { return line_; }
    const cvPackageNode* firstChild() const { return firstChild_.get(); }
    const cvPackageNode* nextSibling() const { return nextSibling_.get(); }
    // The child at a position, or null.
    const cvPackageNode* child(int index) const;
    int childCount() const;

    // Appends a child (null is ignored).
    void addChild(std::unique_ptr<cvPackageNode> child);

    // The longest path from this node down to a leaf, counting this node.
    int height() const { return height_; }

    // "(NAME child ...)" with token names; identifiers and numbers by their
    // text, strings quoted. For tests and diagnostics.
    std::string dump() const;

private:
    int type_;
    std::string text_;
    int line_;
    int height_ = 1;
    std::unique_ptr<cvPackageNode> firstChild_;
    std::unique_ptr<cvPackageNode> nextSibling_;
    cvPackageNode* lastChild_ = nullptr;
};

using PackageNodePtr = std::unique_ptr<cvPackageNode>;

}  // namespace ostrel
