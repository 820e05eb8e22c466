#pragma once

#include <QByteArrayView>

#include <nlohmann/json.hpp>

namespace quillory {

// JSON text from files and servers Quillory does not control.
namespace JsonReader {

// Far deeper than anything Quillory writes or reads; keeps hostile input from
// exhausting the stack of the (recursive) copy, comparison and dump that follow.
inline constexpr int kMaxDepth = 256;

// The value in `text`, in time linear in its length: objects keep their keys in
// file order, and a repeated key keeps its first place and its last value.
// Throws FormatException for text that is not JSON or nests deeper than kMaxDepth.
nlohmann::ordered_json parse(QByteArrayView text);

}  // namespace JsonReader

}  // namespace quillory
