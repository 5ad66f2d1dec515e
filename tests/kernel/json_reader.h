// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// Enough of a JSON reader for the cases to compare what the tool prints by
// key and value, whatever order its members come in and whatever members
// it adds: a value is read whole, and two values are equal when they are
// of one kind with equal contents, objects by their members' names and
// values alone. Strings are compared as written, escapes and all.
#ifndef LIGHTSENSOR_TESTS_KERNEL_JSON_READER_H
#define LIGHTSENSOR_TESTS_KERNEL_JSON_READER_H

#include <string>
#include <vector>

struct JsonValue {
  enum class Kind { null, boolean, number, string, array, object };
  Kind kind = Kind::null;
  std::string text;                // a literal's, a number's or a string's, as written
  std::vector<std::string> names;  // an object's member names, each with its item
  std::vector<JsonValue> items;    // an array's items, an object's values
};

// The one value `text` holds, blanks around it allowed; false when it is
// not JSON.
bool read_json(const std::string& text, JsonValue& value);

// The member at `path` ("data_raw.samples": a member of a member), or
// nullptr where there is none.
const JsonValue* json_member(const JsonValue& object, const std::string& path);

bool operator==(const JsonValue& left, const JsonValue& right);

// The value written out again, compactly, for a message.
std::string json_text(const JsonValue& value);

#endif
