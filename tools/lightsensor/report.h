// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
// What a command reports, once: its values in the order its JSON gives
// them, each with what the text output shows of it. The text and the JSON
// output are two renderings of the one report, so a value is added to both
// in one place, and none can be made without its text (empty only where
// the text shows that value within another's).
#ifndef LIGHTSENSOR_TOOL_REPORT_H
#define LIGHTSENSOR_TOOL_REPORT_H

#include <string>
#include <utility>
#include <vector>

namespace tool {

// A value: its member name, the value as JSON text, what the text shows.
struct Value {
  Value(std::string member, std::string value, std::string shown)
      : name(std::move(member)), json(std::move(value)), text(std::move(shown)) {}

  std::string name;
  std::string json;
  std::string text;
};

// A member of a report: a value, or an object of values with the text that
// comes before theirs.
struct Field {
  Field(std::string member, std::string json, std::string shown)
      : value(std::move(member), std::move(json), std::move(shown)) {}
  Field(std::string member, std::string shown, std::vector<Value> values)
      : value(std::move(member), "", std::move(shown)), members(std::move(values)), object(true) {}

  Value value;
  std::vector<Value> members;
  bool object = false;
};

using Report = std::vector<Field>;

// The report as one JSON object, through the JSON writer (json.h).
std::string json_of(const Report& report);

// The report as text: every text that is not empty, an object's before its
// members', joined by `separator`.
std::string text_of(const Report& report, const std::string& separator);

// A reading of the library: "raw" (null for a failure) and, where one
// settled, "full_scale"; the text is the count, exactly, with full scale
// (65535) and a failure (-1, or any count below 0) named for what they are.
Report reading_fields(int raw);

}  // namespace tool

#endif  // LIGHTSENSOR_TOOL_REPORT_H
