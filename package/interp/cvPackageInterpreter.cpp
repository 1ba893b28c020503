#include "package/interp/cvPackageInterpreter.h"

#include <vector>

#include "core/Exceptions.h"
#include "package/interp/BuiltinFunctions.h"
#include "package/interp/PackageHost.h"
#include "package/interp/cvParameterSet.h"
#include "package/interp/TargetVariables.h"

namespace ostrel {
namespace {

using namespace tok;

std::string AtLine(int line) { return std::to_string(line); }

std::int32_t FromUnsigned(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Decimal literals wrap around modulo 2^32.
std::int32_t DecimalLiteral(const std::string& digits) {
    std::uint32_t value = 0;
    for (char c : digits) value = value * 10u + static_cast<std::uint32_t>(c - '0');
    return FromUnsigned(value);
}

// Hexadecimal literals above 0xFFFFFFFF give 0xFFFFFFFF.
std::int32_t HexLiteral(const std::string& text) {
    std::uint64_t value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        const unsigned digit = c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
        value = std::min<std::uint64_t>(value * 16 + digit, 0xFFFFFFFFu);
    }
    return FromUnsigned(static_cast<std::uint32_t>(value));
}

// Wrap-around arithmetic; a zero divisor gives 0, and the most negative
// number divided by -1 wraps to itself (remainder 0).
std::int32_t Binary(int op, std::int32_t a, std::int32_t b) {
    const auto ua = static_cast<std::uint32_t>(a);
    const auto ub = static_cast<std::uint32_t>(b);
    switch (op) {
        case PLUS: return FromUnsigned(ua + ub);
        case MINUS: return FromUnsigned(ua - ub);
        case STAR: return FromUnsigned(ua * ub);
        case SLASH:
            if (b == 0) return 0;
            if (b == -1) return FromUnsigned(0u - ua);
            return a / b;
        case PERCENT:
            if (b == 0 || b == -1) return 0;
            return a % b;
        case LSHIFT: return FromUnsigned(ua << (ub % 32));
        case RSHIFT: return a >> (ub % 32);
        case EQ: return a == b;
        case NE: return a != b;
        case LESSTHAN: return a < b;
        case GREATERTHAN: return a > b;
        case LESSOREQUAL: return a <= b;
        case GREATEROREQUAL: return a >= b;
        case BINARY_AND: return a & b;
        case BINARY_XOR: return a ^ b;
        case BINARY_OR: return a | b;
        case AND: return a != 0 && b != 0;
        case OR: return a != 0 || b != 0;
        default: throw cvArgumentException();
    }
}

void AppendLittleEndian(std::vector<std::uint8_t>& block, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<std::uint8_t>(bits >> shift));
}

}  // namespace

cvPackageInterpreter::cvPackageInterpreter(cvParameterSet& set, PackageHost* host, PackagePrompts* prompts)
    : set_(set), host_(host), prompts_(prompts) {}

PackageHost& cvPackageInterpreter::host() {
    if (!host_) throw cvPointerException();
    return *host_;
}

template <typename Work>
auto cvPackageInterpreter::atLine(int line, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (...) {
        setErrorLine(line);
        throw;
    }
}

// Never raises, so that the failure being reported is the one that leaves.
void cvPackageInterpreter::setErrorLine(int line) {
    try {
        set_.assignInteger("ERROR_LINE", line);
    } catch (const cvBaseException&) {
    }
}

void cvPackageInterpreter::run(const cvPackageNode& root, bool scanOnly) {
    const cvPackageNode* node = root.firstChild();
    if (node && node->type() == SHARED) {
        sharedSection_ = true;
        for (const cvPackageNode* decl = node->firstChild(); decl; decl = decl->nextSibling()) declaration(*decl, true);
        sharedSection_ = false;
        node = node->nextSibling();
    }
    if (scanOnly) throw cvSuccessException();
    if (node && node->type() == PROLOGUE) {
        statement(*node->firstChild(), true);
        node = node->nextSibling();
    }
    ReadTargetVariables(host(), set_);
    if (node && node->type() == LBRACE) statement(*node, true);
}

void cvPackageInterpreter::statement(const cvPackageNode& node, bool execute) {
    switch (node.type()) {
        case LBRACE:
            for (const cvPackageNode* child = node.firstChild(); child; child = child->nextSibling())
                statement(*child, execute);
            break;
        case FILEENTRY: fileStatement(node, execute); break;
        case EEPROMENTRY: eepromStatement(node, execute); break;
        case EXECENTRY: execExpression(node, execute, ResultKind::None); break;
        case FUNC_CALL: call(node, execute); break;
        case ASSIGN: assignment(node, execute); break;
        case INTDECL:
        case STRDECL: declaration(node, execute); break;
        case IFENTRY: ifStatement(node, execute); break;
        case WHILE: whileStatement(node, execute); break;
        default: throw cvArgumentException();
    }
}

void cvPackageInterpreter::fileStatement(const cvPackageNode& node, bool execute) {
    const std::string name = stringOperand(*node.firstChild(), execute);
    if (execute) atLine(node.line(), [&] { host().downloadFile(name); });
}

// Identifier operands are resolved like the operand of a file statement.
void cvPackageInterpreter::eepromStatement(const cvPackageNode& node, bool execute) {
    std::vector<std::string> names;
    for (const cvPackageNode* operand = node.firstChild(); operand; operand = operand->nextSibling())
        names.push_back(stringOperand(*operand, execute));
    if (execute) atLine(node.line(), [&] { host().downloadEeprom(names); });
}

void cvPackageInterpreter::declaration(const cvPackageNode& node, bool execute) {
    const cvPackageNode& name = *node.firstChild();
    const cvPackageNode* valueNode = name.nextSibling();
    const bool isInteger = node.type() == INTDECL;
    Value value;
    if (valueNode && valueNode->type() == EXECENTRY)
        value = execExpression(*valueNode, execute, isInteger ? ResultKind::Integer : ResultKind::String);
    else if (valueNode && isInteger)
        value.integer = integer(*valueNode, execute);
    else if (valueNode)
        value.text = valueNode->text();
    if (!execute) return;
    if (set_.hasName(name.text())) {
        if (sharedSection_) return;
        throw cvNameCollisionParameterException(name.text() + " already exists, line " + AtLine(name.line()));
    }
    if (isInteger)
        set_.declareInteger(name.text(), value.integer);
    else
        set_.declareString(name.text(), value.text);
}

void cvPackageInterpreter::assignment(const cvPackageNode& node, bool execute) {
    const cvPackageNode& name = *node.firstChild();
    const cvPackageNode& valueNode = *name.nextSibling();
    bool toString = false;
    if (execute) {
        if (set_.hasString(name.text()))
            toString = true;
        else if (!set_.hasInteger(name.text()))
            throw cvUnknownParameterException(name.text() + " unknown at line " + AtLine(name.line()));
    }
    const auto badType = [&] {
        return cvBadParameterTypeException("Invalid operation with " + name.text() + " at line " + AtLine(name.line()));
    };

    if (valueNode.type() == STRING) {
        if (!execute) return;
        if (!toString) throw badType();
        set_.setString(name.text(), valueNode.text());
    } else if (valueNode.type() == EXECENTRY) {
        const Value value = execExpression(valueNode, execute, toString ? ResultKind::String : ResultKind::Integer);
        if (!execute) return;
        if (toString)
            set_.setString(name.text(), value.text);
        else
            set_.setInteger(name.text(), value.integer);
    } else {
        const std::int32_t value = integer(valueNode, execute);
        if (!execute) return;
        if (!toString)
            set_.setInteger(name.text(), value);
        else if (valueNode.type() == IDENT)
            set_.setString(name.text(), stringOperand(valueNode, execute));
        else
            throw badType();
    }
}

void cvPackageInterpreter::ifStatement(const cvPackageNode& node, bool execute) {
    const cvPackageNode& condition = *node.firstChild();
    const bool holds = integer(condition, execute) != 0;
    const cvPackageNode& thenStatement = *condition.nextSibling();
    statement(thenStatement, execute && holds);
    if (const cvPackageNode* elseStatement = thenStatement.nextSibling()) statement(*elseStatement, execute && !holds);
}

// Repeats the body while the condition holds. A loop that does not execute
// is walked once, like the branch of an if that does not execute.
void cvPackageInterpreter::whileStatement(const cvPackageNode& node, bool execute) {
    const cvPackageNode& condition = *node.firstChild();
    const cvPackageNode& body = *condition.nextSibling();
    for (;;) {
        const bool holds = integer(condition, execute) != 0 && execute;
        statement(body, holds);
        if (!holds) return;
        host().checkStop();
    }
}

// An exec argument: a string literal's text, a bare identifier's value of
// its own type, or the integer of any other expression.
cvPackageInterpreter::Value cvPackageInterpreter::argumentValue(const cvPackageNode& node, bool execute) {
    Value value;
    if (node.type() == STRING) {
        value.isString = true;
        value.text = node.text();
        return value;
    }
    value.integer = integer(node, execute);
    if (execute && node.type() == IDENT && set_.hasString(node.text())) {
        value.isString = true;
        value.text = set_.getString(node.text());
    }
    return value;
}

cvPackageInterpreter::Value cvPackageInterpreter::execExpression(const cvPackageNode& node, bool execute,
                                                                 ResultKind kind) {
    RemoteCommand command;
    std::vector<Value> arguments;
    for (const cvPackageNode* child = node.firstChild(); child; child = child->nextSibling()) {
        if (child->type() == IDENT && command.command.empty())
            command.command = child->text();
        else if (child->type() == IDENT)
            command.function = child->text();
        else if (child->type() == STRING)
            command.message = child->text();
        else if (child->type() == EXEC_ARGS) {
            for (const cvPackageNode* arg = child->firstChild(); arg; arg = arg->nextSibling())
                arguments.push_back(argumentValue(*arg, execute));
        }
    }
    Value result;
    if (!execute) return result;

    for (const Value& argument : arguments) {
        if (!argument.isString) {
            AppendLittleEndian(command.arguments, argument.integer);
            continue;
        }
        command.arguments.insert(command.arguments.end(), argument.text.begin(), argument.text.end());
        command.arguments.push_back(0);
    }
    atLine(node.line(), [&] {
        switch (kind) {
            case ResultKind::None: host().runCommand(command); break;
            case ResultKind::Integer: result.integer = host().runIntegerCommand(command); break;
            case ResultKind::String:
                result.isString = true;
                result.text = host().runStringCommand(command);
                break;
        }
    });
    return result;
}

std::int32_t cvPackageInterpreter::call(const cvPackageNode& node, bool execute) {
    const cvPackageNode& name = *node.firstChild();
    ArgumentList arguments;
    for (const cvPackageNode* arg = name.nextSibling()->firstChild(); arg; arg = arg->nextSibling()) {
        if (arg->type() == STRING) {
            arguments.push_back(Argument::string(arg->text()));
            continue;
        }
        const std::int32_t value = integer(*arg, execute);
        if (arg->type() == IDENT)
            arguments.push_back(Argument::variable(arg->text(), set_.hasInteger(arg->text())));
        else
            arguments.push_back(Argument::integer(value));
    }
    if (!execute) return 1;
    const BuiltinEntry* builtin = FindBuiltin(name.text());
    if (!builtin) throw cvUnknownParameterException(name.text() + " is unknown");
    BuiltinContext context{set_, host_, prompts_};
    return atLine(node.line(), [&] { return builtin->function(context, arguments); });
}

std::int32_t cvPackageInterpreter::integer(const cvPackageNode& node, bool execute) {
    switch (node.type()) {
        case IDENT:
            if (!execute) return 0;
            if (set_.hasInteger(node.text())) return set_.getInteger(node.text());
            if (set_.hasString(node.text())) return 0;
            throw cvUnknownParameterException(node.text() + " is unknown, line " + AtLine(node.line()));
        case DECINTEGER: return DecimalLiteral(node.text());
        case HEXINTEGER: return HexLiteral(node.text());
        case UNARY_MINUS: return FromUnsigned(0u - static_cast<std::uint32_t>(integer(*node.firstChild(), execute)));
        case UNARY_PLUS: return integer(*node.firstChild(), execute);
        case UNARY_NOT: return integer(*node.firstChild(), execute) == 0;
        case FUNC_CALL: return call(node, execute);
        default: {
            const std::int32_t left = integer(*node.firstChild(), execute);
            const std::int32_t right = integer(*node.firstChild()->nextSibling(), execute);
            return Binary(node.type(), left, right);
        }
    }
}

std::string cvPackageInterpreter::stringOperand(const cvPackageNode& node, bool execute) {
    if (node.type() == STRING) return node.text();
    if (!execute) return {};
    if (set_.hasString(node.text())) return set_.getString(node.text());
    if (set_.hasInteger(node.text())) return std::to_string(set_.getInteger(node.text()));
    throw cvUnknownParameterException(node.text() + " is unknown, line " + AtLine(node.line()));
}

}  // namespace ostrel
