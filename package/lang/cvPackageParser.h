// Recursive-descent parser of the package language with one token of
// lookahead. Errors are reported and counted; the parser then skips to a
// token that may follow the rule it was in and goes on, so one parse
// reports every error it can see.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "package/lang/PackageErrorLog.h"
#include "package/lang/cvPackageLexer.h"
#include "package/lang/cvPackageNode.h"

namespace ostrel {

class cvPackageParser {
public:
    explicit cvPackageParser(cvPackageLexer& lexer);

    // Runs the rule "package". The tree is only meaningful when
    // errorCount() is 0.
    PackageNodePtr parse();

    int errorCount() const { return log_.count(); }
    // Every lexical and syntax error report in order, each ending with "\n".
    const std::string& errorText() const { return log_.text(); }

    const std::string& packageName() const { return name_; }
    const std::string& packageVersion() const { return version_; }
    const std::string& packageAuthor() const { return author_; }

private:
    using TokenSet = std::vector<int>;
    struct SyntaxError {
        Token at;
        TokenSet expected;
    };
    struct TooDeep {};
    class DepthGuard;

    bool at(int type) const { return la_.type == type; }
    bool atAny(const TokenSet& set) const;
    Token consume();
    Token match(int type);
    PackageNodePtr take() { return std::make_unique<cvPackageNode>(consume()); }
    PackageNodePtr leaf(int type) { return std::make_unique<cvPackageNode>(match(type)); }
    void report(const SyntaxError& error);
    void recover(const SyntaxError& error, const TokenSet& follow);
    void checkHeight(const cvPackageNode& node);

    PackageNodePtr package();
    void header();
    PackageNodePtr sharedVars();
    PackageNodePtr sharedDeclaration();
    PackageNodePtr prologue();
    PackageNodePtr statement();
    PackageNodePtr statementList();
    PackageNodePtr nameExpr();
    PackageNodePtr execExpression();
    PackageNodePtr args();
    PackageNodePtr argument();
    PackageNodePtr assignStatement();
    PackageNodePtr declaration();
    PackageNodePtr conditional();
    PackageNodePtr expr(std::size_t level = 0);
    PackageNodePtr factExpr();
    PackageNodePtr baseExpr();

    cvPackageLexer& lexer_;
    PackageErrorLog log_;
    Token la_;
    int depth_ = 0;
    std::size_t consumed_ = 0;  // tokens consumed so far
    std::string name_, version_, author_;
};

}  // namespace ostrel
