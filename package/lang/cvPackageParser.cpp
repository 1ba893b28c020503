// Rules are written in grammar order: the package, its header and blocks,
// statements, then expressions from the weakest operator to the strongest.
#include "package/lang/cvPackageParser.h"

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

using namespace tok;

const std::vector<int> kStatementFirst = {FILEENTRY, EXECENTRY, EEPROMENTRY, IFENTRY,   WHILE,
                                          LBRACE,    INTDECL,   STRDECL,     FUNC_CALL, IDENT};
const std::vector<int> kExprFirst = {LP, PLUS, MINUS, BANG, IDENT, DECINTEGER, HEXINTEGER};

std::vector<int> Union(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    a.erase(std::unique(a.begin(), a.end()), a.end());
    return a;
}

const std::vector<int> kArgumentFirst = Union(kExprFirst, {STRING});
// After an error inside a statement the parser skips to the end of that
// statement: past its semicolon, or up to a token that closes the block or
// starts a statement with a keyword. Identifiers are skipped, since the
// offending token is often one.
const std::vector<int> kStatementRecovery = {EndOfInput, FILEENTRY, EXECENTRY, EEPROMENTRY, IFENTRY, ELSEENTRY,
                                             WHILE,      LBRACE,    RBRACE,    INTDECL,     STRDECL, FUNC_CALL};
const std::vector<int> kDeclarationFollow = {EndOfInput, RBRACE, INTDECL, STRDECL};
const std::vector<int> kSectionFollow = Union(kStatementFirst, {EndOfInput, PROLOGUE, SHARED});

// Binary operators from the weakest to the strongest binding.
const std::array<std::vector<int>, 10> kLevels = {{
    {OR},
    {AND},
    {BINARY_OR},
    {BINARY_AND},
    {BINARY_XOR},
    {EQ, NE},
    {LESSTHAN, GREATERTHAN, LESSOREQUAL, GREATEROREQUAL},
    {LSHIFT, RSHIFT},
    {PLUS, MINUS},
    {STAR, SLASH, PERCENT},
}};

// Parser recursion (nested statements, parentheses, unary operators) and
// tree height are bounded so that deep input cannot exhaust the stack.
constexpr int kMaxDepth = 200;
constexpr int kMaxHeight = 1000;

// Each piece of a report is formatted on its own and cut to 255 characters.
void AppendPiece(std::string& message, std::string piece) {
    if (piece.size() > 255) piece.resize(255);
    message += piece;
}

}  // namespace

class cvPackageParser::DepthGuard {
public:
    explicit DepthGuard(cvPackageParser& parser) : parser_(parser) {
        if (++parser_.depth_ > kMaxDepth) throw TooDeep{};
    }
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    cvPackageParser& parser_;
};

cvPackageParser::cvPackageParser(cvPackageLexer& lexer) : lexer_(lexer) { lexer_.attach(&log_); }

PackageNodePtr cvPackageParser::parse() {
    name_.clear();
    version_.clear();
    author_.clear();
    la_ = lexer_.next();
    try {
        return package();
    } catch (const TooDeep&) {
        std::string message;
        AppendPiece(message, "line " + std::to_string(la_.line) + ": syntax error at ");
        AppendPiece(message, "\"" + (at(EndOfInput) ? std::string("<eof>") : la_.text) + "\"");
        AppendPiece(message, " nesting too deep\n");
        log_.report(message);
        while (!at(EndOfInput)) consume();
        return nullptr;
    }
}

bool cvPackageParser::atAny(const TokenSet& set) const {
    return std::find(set.begin(), set.end(), la_.type) != set.end();
}

Token cvPackageParser::consume() {
    Token token = std::move(la_);
    la_ = lexer_.next();
    ++consumed_;
    return token;
}

Token cvPackageParser::match(int type) {
    if (!at(type)) throw SyntaxError{la_, {type}};
    return consume();
}

void cvPackageParser::report(const SyntaxError& error) {
    std::string message;
    AppendPiece(message, "line " + std::to_string(error.at.line) + ": syntax error at ");
    AppendPiece(message, "\"" + (error.at.type == EndOfInput ? std::string("<eof>") : error.at.text) + "\"");
    if (!error.expected.empty()) {
        AppendPiece(message, " missing");
        TokenSet expected = error.expected;
        std::sort(expected.begin(), expected.end());
        if (expected.size() > 1) AppendPiece(message, " {");
        for (int type : expected) AppendPiece(message, " " + std::string(TokenName(type)));
        if (expected.size() > 1) AppendPiece(message, " }");
    }
    AppendPiece(message, "\n");
    log_.report(message);
}

void cvPackageParser::recover(const SyntaxError& error, const TokenSet& follow) {
    report(error);
    while (!at(EndOfInput) && !atAny(follow)) consume();
}

void cvPackageParser::checkHeight(const cvPackageNode& node) {
    if (node.height() > kMaxHeight) throw TooDeep{};
}

// package: PACKHEADER header [shared_vars] [prologue] statement <eof>
PackageNodePtr cvPackageParser::package() {
    PackageNodePtr root;
    try {
        root = leaf(PACKHEADER);
        header();
        if (at(SHARED)) root->addChild(sharedVars());
        if (at(PROLOGUE)) root->addChild(prologue());
        root->addChild(statement());
        match(EndOfInput);
    } catch (const SyntaxError& error) {
        recover(error, {EndOfInput});
    }
    return root;
}

// header: VERSIONNUM named STRING [version STRING] [by STRING]
void cvPackageParser::header() {
    try {
        match(VERSIONNUM);
        match(NAMED);
        name_ = match(STRING).text;
        if (at(VERSION)) {
            consume();
            version_ = match(STRING).text;
        }
        if (at(BY)) {
            consume();
            author_ = match(STRING).text;
        }
    } catch (const SyntaxError& error) {
        recover(error, kSectionFollow);
    }
}

// shared_vars: SHARED LBRACE {shared_declaration} RBRACE
PackageNodePtr cvPackageParser::sharedVars() {
    PackageNodePtr node = take();
    try {
        match(LBRACE);
        while (at(INTDECL) || at(STRDECL)) node->addChild(sharedDeclaration());
        match(RBRACE);
    } catch (const SyntaxError& error) {
        recover(error, kSectionFollow);
    }
    return node;
}

// shared_declaration: (INTDECL | STRDECL) IDENT SEMICOLON
PackageNodePtr cvPackageParser::sharedDeclaration() {
    PackageNodePtr node = take();
    try {
        node->addChild(leaf(IDENT));
        match(SEMICOLON);
    } catch (const SyntaxError& error) {
        recover(error, kDeclarationFollow);
    }
    return node;
}

// prologue: PROLOGUE statement_list
PackageNodePtr cvPackageParser::prologue() {
    PackageNodePtr node = take();
    try {
        node->addChild(statementList());
    } catch (const SyntaxError& error) {
        recover(error, kSectionFollow);
    }
    return node;
}

PackageNodePtr cvPackageParser::statement() {
    DepthGuard guard(*this);
    try {
        PackageNodePtr node;
        switch (la_.type) {
            case FILEENTRY:
                node = take();
                node->addChild(nameExpr());
                match(SEMICOLON);
                break;
            case EEPROMENTRY:
                node = take();
                node->addChild(nameExpr());
                while (at(COMMA)) {
                    consume();
                    node->addChild(nameExpr());
                }
                match(SEMICOLON);
                break;
            case EXECENTRY:
                node = execExpression();
                match(SEMICOLON);
                break;
            case FUNC_CALL:
                node = take();
                node->addChild(leaf(IDENT));
                node->addChild(args());
                match(SEMICOLON);
                break;
            case IDENT: node = assignStatement(); break;
            case INTDECL:
            case STRDECL: node = declaration(); break;
            case IFENTRY:
            case WHILE: node = conditional(); break;
            case LBRACE: node = statementList(); break;
            default: throw SyntaxError{la_, kStatementFirst};
        }
        checkHeight(*node);
        return node;
    } catch (const SyntaxError& error) {
        recover(error, Union(kStatementRecovery, {SEMICOLON}));
        if (at(SEMICOLON)) consume();
        return nullptr;
    }
}

// statement_list: LBRACE {statement} RBRACE
PackageNodePtr cvPackageParser::statementList() {
    PackageNodePtr node = leaf(LBRACE);
    while (!at(RBRACE) && !at(EndOfInput)) {
        const std::size_t before = consumed_;
        node->addChild(statement());
        // A statement that failed on its first token may not have moved.
        if (consumed_ == before && !at(RBRACE)) consume();
    }
    match(RBRACE);
    return node;
}

// name_expr: STRING | IDENT
PackageNodePtr cvPackageParser::nameExpr() {
    if (at(STRING) || at(IDENT)) return take();
    throw SyntaxError{la_, {STRING, IDENT}};
}

// exec_expression: EXECENTRY IDENT [SLASH IDENT] [args] [STRING]
PackageNodePtr cvPackageParser::execExpression() {
    PackageNodePtr node = leaf(EXECENTRY);
    node->addChild(leaf(IDENT));
    if (at(SLASH)) {
        consume();
        node->addChild(leaf(IDENT));
    }
    if (at(LP)) node->addChild(args());
    if (at(STRING)) node->addChild(take());
    return node;
}

// args: LP [argument {COMMA argument}] RP
PackageNodePtr cvPackageParser::args() {
    const Token open = match(LP);
    auto node = std::make_unique<cvPackageNode>(EXEC_ARGS, "arguments", open.line);
    if (atAny(kArgumentFirst)) {
        node->addChild(argument());
        while (at(COMMA)) {
            consume();
            node->addChild(argument());
        }
    }
    match(RP);
    return node;
}

// argument: expr | STRING
PackageNodePtr cvPackageParser::argument() {
    if (at(STRING)) return take();
    if (atAny(kExprFirst)) return expr();
    throw SyntaxError{la_, kArgumentFirst};
}

// assign_statement: IDENT ASSIGN (exec_expression | expr | STRING) SEMICOLON
PackageNodePtr cvPackageParser::assignStatement() {
    PackageNodePtr name = take();
    PackageNodePtr node = leaf(ASSIGN);
    node->addChild(std::move(name));
    if (at(EXECENTRY))
        node->addChild(execExpression());
    else if (at(STRING))
        node->addChild(take());
    else if (atAny(kExprFirst))
        node->addChild(expr());
    else
        throw SyntaxError{la_, Union(kExprFirst, {EXECENTRY, STRING})};
    match(SEMICOLON);
    return node;
}

// INTDECL IDENT [ASSIGN (exec_expression | expr)] SEMICOLON
// STRDECL IDENT [ASSIGN (exec_expression | STRING)] SEMICOLON
PackageNodePtr cvPackageParser::declaration() {
    PackageNodePtr node = take();
    const bool isInteger = node->type() == INTDECL;
    node->addChild(leaf(IDENT));
    if (at(ASSIGN)) {
        consume();
        if (at(EXECENTRY))
            node->addChild(execExpression());
        else if (!isInteger && at(STRING))
            node->addChild(take());
        else if (isInteger && atAny(kExprFirst))
            node->addChild(expr());
        else
            throw SyntaxError{la_, isInteger ? Union(kExprFirst, {EXECENTRY}) : TokenSet{EXECENTRY, STRING}};
    }
    match(SEMICOLON);
    return node;
}

// IFENTRY LP expr RP statement [ELSEENTRY statement]
// WHILE LP expr RP statement
PackageNodePtr cvPackageParser::conditional() {
    PackageNodePtr node = take();
    match(LP);
    node->addChild(expr());
    match(RP);
    node->addChild(statement());
    if (node->type() == IFENTRY && at(ELSEENTRY)) {
        consume();
        node->addChild(statement());
    }
    return node;
}

// One binary level: operand {operator operand}, left-associative.
PackageNodePtr cvPackageParser::expr(std::size_t level) {
    if (level == kLevels.size()) return factExpr();
    PackageNodePtr left = expr(level + 1);
    while (atAny(kLevels[level])) {
        PackageNodePtr node = take();
        node->addChild(std::move(left));
        node->addChild(expr(level + 1));
        checkHeight(*node);
        left = std::move(node);
    }
    return left;
}

// fact_expr: (MINUS | PLUS | BANG) fact_expr | base_expr
PackageNodePtr cvPackageParser::factExpr() {
    DepthGuard guard(*this);
    int unary = Invalid;
    const char* text = "";
    switch (la_.type) {
        case MINUS: unary = UNARY_MINUS, text = "minus"; break;
        case PLUS: unary = UNARY_PLUS, text = "plus"; break;
        case BANG: unary = UNARY_NOT, text = "bang"; break;
        default: return baseExpr();
    }
    const Token op = consume();
    auto node = std::make_unique<cvPackageNode>(unary, text, op.line);
    node->addChild(factExpr());
    return node;
}

// base_expr: IDENT [args] | DECINTEGER | HEXINTEGER | LP expr RP
PackageNodePtr cvPackageParser::baseExpr() {
    switch (la_.type) {
        case IDENT: {
            PackageNodePtr name = take();
            if (!at(LP)) return name;
            auto call = std::make_unique<cvPackageNode>(FUNC_CALL, "function", name->line());
            call->addChild(std::move(name));
            call->addChild(args());
            return call;
        }
        case DECINTEGER:
        case HEXINTEGER: return take();
        case LP: {
            consume();
            PackageNodePtr inner = expr();
            match(RP);
            return inner;
        }
        default: throw SyntaxError{la_, kExprFirst};
    }
}

}  // namespace ostrel
