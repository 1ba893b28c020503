// JSON text for the machine-readable outputs: a quoted string and an object
// built field by field, in the order the fields are added.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

// `text` as a JSON string: quotes, backslashes and control bytes escaped;
// other bytes (UTF-8) pass as they are.
std::string JsonQuoted(std::string_view text);

class JsonObject {
public:
    JsonObject() = default;
    JsonObject& Text(std::string_view name, std::string_view value) { return Raw(name, JsonQuoted(value)); }
    JsonObject& Int(std::string_view name, std::int64_t value) { return Raw(name, std::to_string(value)); }
    // null when the value is unknown.
    template <typename Integer>
    JsonObject& Int(std::string_view name, const std::optional<Integer>& value) {
        return Raw(name, value ? std::to_string(*value) : "null");
    }
    JsonObject& Real(std::string_view name, double value, int decimals = 3);
    JsonObject& Bool(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
    JsonObject& Null(std::string_view name) { return Raw(name, "null"); }
    // A value that already is JSON text (an array, another object).
    JsonObject& Raw(std::string_view name, std::string_view json);
    std::string Done() const { return "{" + fields_ + "}"; }

private:
    std::string fields_;
};

}  // namespace ostrel
