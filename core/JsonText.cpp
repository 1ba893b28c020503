#include "core/JsonText.h"

#include <cstdio>

namespace ostrel {

std::string JsonQuoted(std::string_view text) {
    std::string json = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    json += escaped;
                } else {
                    json += static_cast<char>(c);
                }
        }
    }
    return json + "\"";
}

JsonObject& JsonObject::Real(std::string_view name, double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return Raw(name, text);
}

JsonObject& JsonObject::Raw(std::string_view name, std::string_view json) {
    if (!fields_.empty()) fields_ += ',';
    fields_ += JsonQuoted(name);
    fields_ += ':';
    fields_ += json;
    return *this;
}

}  // namespace ostrel
