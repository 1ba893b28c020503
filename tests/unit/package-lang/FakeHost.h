// Recording fakes of what a running package calls out to.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "package/interp/PackageHost.h"
#include "package/interp/PackagePrompts.h"
#include "package/interp/cvParameterSet.h"

namespace ostrel::test {

// Gives two uppercase digits per byte with single spaces between, so {0x0A, 0xFF} becomes "0A FF"
// and no bytes give an empty string.
inline std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (std::uint8_t byte : bytes) {
        // Four characters hold the longest piece exactly: a space, two digits and the terminating
        // null.
        char piece[4];
        std::snprintf(piece, sizeof piece, "%s%02X", text.empty() ? "" : " ", byte);
        text += piece;
    }
    return text;
}

// Builds the command part of a log line and leaves out what is empty. A plain command shows just
// its name, a plugin call becomes "command/function", the message goes in single quotes and the
// argument bytes in square brackets. Expected logs compare this text literally, so a change of
// format breaks them.
inline std::string Describe(const RemoteCommand& command) {
    std::string text = command.command;
    if (command.isPluginCall()) text += "/" + command.function;
    if (!command.message.empty()) text += " '" + command.message + "'";
    if (!command.arguments.empty()) text += " [" + HexBytes(command.arguments) + "]";
    return text;
}

// Writes one line per call into `log`. Commands answer from the queues
// (HWDETECT answers the empty name unless queued). Names that start with
// "fail" make the file or EEPROM step fail with a media error, commands
// that start with "FAIL" fail on the target.
class RecordingHost : public PackageHost {
public:
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. Mixed case such as "Fail" does not match.
    static bool Fails(const std::string& name) { return name.rfind("fail", 0) == 0 || name.rfind("FAIL", 0) == 0; }

    std::vector<std::string> log;
    std::deque<std::int32_t> integerAnswers;
    std::deque<std::string> stringAnswers;
    std::map<std::string, BinaryHeaderInfo> headers;
    std::vector<std::uint8_t> imageData;
    // While this is set, file lines in the log start with "other ", which shows the phase a
    // download belongs to.
    bool downloadingOtherFiles = false;

    void downloadFile(const std::string& name) override {
        // Logged before the failure check, so a failed download still shows up in the log.
        log.push_back(std::string(downloadingOtherFiles ? "other " : "") + "file " + name);
        if (Fails(name)) throw cvMediaWriteException();
    }
    void downloadEeprom(const std::vector<std::string>& names) override {
        std::string line = "eeprom";
        for (const std::string& name : names) line += " " + name;
        log.push_back(line);
        // A separate loop after the logging, so the log holds the complete list of names even when
        // one of them fails.
        for (const std::string& name : names)
            if (Fails(name)) throw cvMediaWriteException();
    }
    void runCommand(const RemoteCommand& command) override {
        log.push_back("exec " + Describe(command));
        if (Fails(command.command)) throw cvCommandFailureException();
    }
    std::int32_t runIntegerCommand(const RemoteCommand& command) override {
        log.push_back("exec-int " + Describe(command));
        // Checked before the queue is touched, so a failing command leaves the queued answers for
        // later commands.
        if (Fails(command.command)) throw cvCommandFailureException();
        // With no answer queued the command succeeds and gives 0.
        if (integerAnswers.empty()) return 0;
        const std::int32_t value = integerAnswers.front();
        integerAnswers.pop_front();
        return value;
    }
    std::string runStringCommand(const RemoteCommand& command) override {
        log.push_back("exec-str " + Describe(command));
        if (stringAnswers.empty()) return "";
        std::string value = stringAnswers.front();
        stringAnswers.pop_front();
        return value;
    }
    void runDataCommand(const RemoteCommand& command, const DataHandler& onData) override {
        log.push_back("exec-data " + Describe(command));
        // Delivers the image in two pieces, so a handler has to append rather than replace. Five
        // bytes arrive as 2 and then 3; an empty image still gives two calls, both of size 0.
        onData(imageData.data(), imageData.size() / 2);
        onData(imageData.data() + imageData.size() / 2, imageData.size() - imageData.size() / 2);
    }
    void setDownloadingOtherFiles(bool active) override { downloadingOtherFiles = active; }
    void showStatus(const std::string& text) override { log.push_back("status " + text); }
    void postRuntimeMessage(const std::string& text) override { log.push_back("message " + text); }
    void sleepMilliseconds(std::int32_t milliseconds) override {
        log.push_back("sleep " + std::to_string(milliseconds));
    }
    // Writes nothing to the log, and a name without an entry gets a default header.
    BinaryHeaderInfo readBinaryHeader(const std::string& name) override {
        auto it = headers.find(name);
        return it == headers.end() ? BinaryHeaderInfo{} : it->second;
    }
};

// Answers prompts from a queue and records each question; an empty queue
// aborts like the Abort button.
class ScriptedPrompts : public PackagePrompts {
public:
    // Answers are plain text for every kind of question, and numbers are handed over unparsed.
    std::deque<std::string> answers;
    std::vector<std::string> questions;

    std::string askText(const std::string& title, const std::string& prompt, const std::string& initial) override {
        // Recorded before an answer is taken, so the question that aborts is listed too. The
        // initial text is only recorded: an empty answer is returned as empty and not replaced by
        // it.
        questions.push_back(title + "|" + prompt + "|" + initial);
        return next();
    }
    std::string askNumber(const std::string& title, const std::string& prompt) override {
        questions.push_back(title + "|" + prompt);
        return next();
    }
    bool askYesNo(const std::string& title, const std::string& prompt) override {
        questions.push_back(title + "|" + prompt);
        // Only the exact text "yes" is true. Any other answer is false and the question is not
        // repeated.
        return next() == "yes";
    }
    std::string askChoice(const std::string& title, const std::string& prompt,
                          const std::vector<std::string>& choices) override {
        // The choices become part of the recorded question, but the answer is not checked against
        // them, so a test can return one that was not offered.
        std::string question = title + "|" + prompt;
        for (const std::string& choice : choices) question += "|" + choice;
        questions.push_back(question);
        return next();
    }

private:
    std::string next() {
        if (answers.empty()) throw cvStopException();
        // Copied first, because removing the front element destroys it.
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Every variable of a set, one "integer NAME = value" or
// "string NAME = "value"" line each, in name order.
inline std::vector<std::string> DumpVariables(const cvParameterSet& set) {
    std::vector<std::string> lines;
    for (const std::string& name : set.integerNames())
        lines.push_back("integer " + name + " = " + std::to_string(set.getInteger(name)));
    for (const std::string& name : set.stringNames())
        lines.push_back("string " + name + " = \"" + set.getString(name) + "\"");
    return lines;
}

}  // namespace ostrel::test
