// SPDX-FileCopyrightText: 2026 The liblightsensor developers
// SPDX-License-Identifier: MIT
#include "json_reader.h"

#include <cstddef>
#include <cstring>

namespace {

// Parses JSON text into a tree of JsonValue nodes, finds members by dotted path, compares trees
// and writes them back as compact text. read_json() runs a recursive-descent Reader whose methods
// share one cursor, at_: value() looks at the first character and hands over to the method for
// that kind, which leaves the cursor just past what it took. Strings and numbers are kept as
// written, with no unescaping or conversion, so comparison and output work on the source spelling.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  bool value(JsonValue& out) {
    blanks();
    if (at_ >= text_.size()) {
      return false;
    }
    const char first = text_[at_];
    if (first == '{') {
      return object(out);
    }
    if (first == '[') {
      return array(out);
    }
    if (first == '"') {
      out.kind = JsonValue::Kind::string;
      return string(out.text);
    }
    for (const char* literal : {"null", "true", "false"}) {
      if (text_.compare(at_, std::strlen(literal), literal) == 0) {
        out.kind = literal[0] == 'n' ? JsonValue::Kind::null : JsonValue::Kind::boolean;
        out.text = literal;
        at_ += out.text.size();
        return true;
      }
    }
    // A number is the longest run of these characters, kept as text: 1 and 1.0 therefore compare
    // as different. An empty run means no value starts here.
    const size_t end = text_.find_first_not_of("-+0123456789.eE", at_);
    const size_t stop = end == std::string::npos ? text_.size() : end;
    if (stop == at_) {
      return false;
    }
    out.kind = JsonValue::Kind::number;
    out.text = text_.substr(at_, stop - at_);
    at_ = stop;
    return true;
  }

  bool at_end() {
    blanks();
    return at_ == text_.size();
  }

 private:
  void blanks() {
    while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr) {
      ++at_;
    }
  }

  bool take(char wanted) {
    blanks();
    if (at_ < text_.size() && text_[at_] == wanted) {
      ++at_;
      return true;
    }
    return false;
  }

  // A string's contents between its quotes, as written.
  bool string(std::string& out) {
    if (!take('"')) {
      return false;
    }
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      // A backslash takes the next character with it, so the escaped quote in a\"b does not end
      // the string. A backslash at the very end moves at_ past size(), hence the >= test below.
      at_ += text_[at_] == '\\' ? size_t{2} : size_t{1};
    }
    if (at_ >= text_.size()) {
      return false;
    }
    out = text_.substr(start, at_ - start);
    ++at_;
    return true;
  }

  // The items of an array or the members of an object, up to `close`.
  template <typename Item>
  bool items(char close, Item item) {
    // Only an empty list may close here. After a comma another item must follow, so [1,] fails
    // when value() meets the bracket.
    if (take(close)) {
      return true;
    }
    do {
      if (!item()) {
        return false;
      }
    } while (take(','));
    return take(close);
  }

  bool array(JsonValue& out) {
    out.kind = JsonValue::Kind::array;
    ++at_;
    return items(']', [this, &out] {
      // The slot is added first and filled in place; nested values grow their own vectors, so the
      // reference stays valid.
      out.items.emplace_back();
      return value(out.items.back());
    });
  }

  bool object(JsonValue& out) {
    out.kind = JsonValue::Kind::object;
    ++at_;
    return items('}', [this, &out] {
      // Names and items grow together: names[i] belongs to items[i], which lookup, comparison and
      // output rely on.
      out.names.emplace_back();
      out.items.emplace_back();
      return string(out.names.back()) && take(':') && value(out.items.back());
    });
  }

  const std::string& text_;
  size_t at_ = 0;
};

const JsonValue* member_named(const JsonValue& object, const std::string& name) {
  if (object.kind != JsonValue::Kind::object) {
    return nullptr;
  }
  // With duplicate names the first one wins.
  for (size_t i = 0; i < object.names.size(); ++i) {
    if (object.names[i] == name) {
      return &object.items[i];
    }
  }
  return nullptr;
}

}  // namespace

bool read_json(const std::string& text, JsonValue& value) {
  Reader reader(text);
  value = JsonValue{};
  // Anything but blanks after the value is a failure; value may then hold a partly read tree.
  return reader.value(value) && reader.at_end();
}

const JsonValue* json_member(const JsonValue& object, const std::string& path) {
  const JsonValue* at = &object;
  size_t start = 0;
  for (;;) {
    const size_t dot = path.find('.', start);
    // For "a.b" the first pass looks up "a", the second "b". The result points into object, and
    // arrays cannot be stepped into.
    at = member_named(*at, path.substr(start, dot == std::string::npos ? dot : dot - start));
    if (at == nullptr || dot == std::string::npos) {
      return at;
    }
    start = dot + 1;
  }
}

bool operator==(const JsonValue& left, const JsonValue& right) {
  if (left.kind != right.kind || left.text != right.text ||
      left.items.size() != right.items.size()) {
    return false;
  }
  if (left.kind != JsonValue::Kind::object) {
    for (size_t i = 0; i < left.items.size(); ++i) {
      if (!(left.items[i] == right.items[i])) {
        return false;
      }
    }
    return true;
  }
  // Members match by name, so their order does not matter, while array items are compared by
  // position.
  for (size_t i = 0; i < left.names.size(); ++i) {
    const JsonValue* other = member_named(right, left.names[i]);
    if (other == nullptr || !(left.items[i] == *other)) {
      return false;
    }
  }
  return true;
}

std::string json_text(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::string: return "\"" + value.text + "\"";
    case JsonValue::Kind::array:
    case JsonValue::Kind::object: {
      const bool object = value.kind == JsonValue::Kind::object;
      std::string out = object ? "{" : "[";
      for (size_t i = 0; i < value.items.size(); ++i) {
        out += (i == 0 ? "" : ",") + (object ? "\"" + value.names[i] + "\":" : std::string()) +
               json_text(value.items[i]);
      }
      return out + (object ? "}" : "]");
    }
    case JsonValue::Kind::null:
    case JsonValue::Kind::boolean:
    case JsonValue::Kind::number: break;
  }
  return value.text;
}
