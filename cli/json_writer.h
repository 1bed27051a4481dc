#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::cli {

// Compact JSON text, written member by member in the order the caller gives.
//
// Hand-written because the command line promises a number form that Qt's JSON classes do not
// give: every double in the shortest form that reads back to the same double, and infinities
// and not-a-number as the strings "inf", "-inf" and "nan" (QJsonValue turns those into null).
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);  // the next value is this member's
    JsonWriter& integer(int64_t value);
    JsonWriter& number(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& string(std::string_view value);

    const std::string& text() const { return m_text; }

private:
    void beforeValue();
    void appendQuoted(std::string_view value);

    std::string m_text;
    std::vector<bool> m_hasElement;  // per open object or array: a comma comes before the next
    bool m_afterKey = false;
};

// The shortest decimal form that reads back to value; "inf", "-inf" or "nan" when not finite.
std::string formatDouble(double value);

}  // namespace korvane::cli
