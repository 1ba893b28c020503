#include "package/interp/cvPackageRunner.h"

#include "core/Exceptions.h"
#include "package/interp/cvPackageInterpreter.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel {

cvPackageRunner::cvPackageRunner(std::string text, cvParameterSet& set, PackageHost* host, PackagePrompts* prompts)
    : text_(std::move(text)), set_(set), host_(host), prompts_(prompts), lexer_(text_), parser_(lexer_) {}

void cvPackageRunner::run() {
    const PackageNodePtr tree = parser_.parse();
    if (parser_.errorCount() > 0 || !tree) throw cvPackageSyntaxError(parser_.errorText());
    cvParameterSet::CurrentScope current(set_);
    cvPackageInterpreter(set_, host_, prompts_).run(*tree, false);
}

PackageInfo cvPackageRunner::scan() {
    PackageInfo info;
    PackageNodePtr tree;
    try {
        tree = parser_.parse();
    } catch (...) {
        info.error = true;
        info.errorText = "An error occured";
        return info;
    }
    if (parser_.errorCount() > 0 || !tree) {
        info.error = true;
        info.errorText = parser_.errorText();
        return info;
    }
    info.name = parser_.packageName();
    info.author = parser_.packageAuthor();
    info.version = parser_.packageVersion();

    cvParameterSet options;
    try {
        cvPackageInterpreter(options, nullptr, nullptr).run(*tree, true);
    } catch (const cvVerboseRuntimeException& failure) {
        info.error = true;
        info.errorText = failure.message();
    } catch (const cvBaseException& failure) {
        if (failure.code() != 0) {
            info.error = true;
            info.errorText = "An error occured";
        }
    } catch (...) {
        info.error = true;
        info.errorText = "An error occured";
    }
    info.integerOptions = options.integerNames();
    info.stringOptions = options.stringNames();
    return info;
}

PackageInfo ScanPackage(std::string text) {
    cvParameterSet unused;
    return cvPackageRunner(std::move(text), unused).scan();
}

}  // namespace ostrel
