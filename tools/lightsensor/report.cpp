// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "report.h"

#include "device_facts.h"
#include "json.h"

namespace tool {

namespace {

void append_text(const std::string& text, const std::string& separator, std::string& out) {
  if (!text.empty()) {
    out += (out.empty() ? "" : separator) + text;
  }
}

std::string object_json(const std::vector<Value>& members) {
  JsonObject object;
  for (const Value& member : members) {
    object.add(member.name, member.json);
  }
  return object.text();
}

}  // namespace

std::string json_of(const Report& report) {
  JsonObject object;
  for (const Field& field : report) {
    object.add(field.value.name, field.object ? object_json(field.members) : field.value.json);
  }
  return object.text();
}

std::string text_of(const Report& report, const std::string& separator) {
  std::string out;
  for (const Field& field : report) {
    append_text(field.value.text, separator, out);
    for (const Value& member : field.members) {
      append_text(member.text, separator, out);
    }
  }
  return out;
}

Report reading_fields(int raw) {
  if (raw < 0) {
    // The library's failure is -1; another count below 0, from a library
    // of the same ABI, is a failure too, shown as it came.
    return {{"raw", "null", std::to_string(raw) + " (no settled reading)"}};
  }
  const bool full_scale = raw == lightsensor::kFullScale;
  return {{"raw", std::to_string(raw), std::to_string(raw)},
          {"full_scale", json_bool(full_scale), full_scale ? "(full scale)" : ""}};
}

}  // namespace tool
