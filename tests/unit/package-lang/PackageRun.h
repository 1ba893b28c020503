// Runs package bodies against recording fakes, for the interpreter and
// built-in tests.
#pragma once

#include <string>

#include "FakeHost.h"
#include "package/interp/cvPackageRunner.h"

namespace ostrel::test {

struct PackageRun {
    cvParameterSet set;
    RecordingHost host;
    ScriptedPrompts prompts;

    // Runs the statements of `body` inside a package; returns the failure
    // as "error CODE: message", or "" on success.
    std::string run(const std::string& body) {
        try {
            cvPackageRunner("corvane package[1.0] named \"test\"\n{\n" + body + "\n}", set, &host, &prompts).run();
        } catch (const cvVerboseRuntimeException& failure) {
            return "error " + std::to_string(failure.code()) + ": " + failure.message();
        } catch (const cvBaseException& failure) {
            return "error " + std::to_string(failure.code());
        }
        return "";
    }

    // The value of an integer expression, or the failure.
    std::string evaluate(const std::string& prelude, const std::string& expression) {
        const std::string failure = run(prelude + "\ninteger result = " + expression + ";");
        return failure.empty() ? std::to_string(set.getInteger("result")) : failure;
    }
};

}  // namespace ostrel::test
