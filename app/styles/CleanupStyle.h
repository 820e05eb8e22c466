#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillory {

// A named instruction set for the cleanup model.
struct CleanupStyle {
    QString id;
    QString name;
    QString description;
    QString prompt;
    std::uint32_t colorValue = 0;  // ARGB, e.g. 0xFF2F6F61
    bool isBuiltIn = false;

    // "id", "name", "description", "prompt" and "colorValue" are required with
    // their types; "isBuiltIn" may be absent or null (false). Throws FormatException.
    static CleanupStyle fromJson(const nlohmann::ordered_json &json);
    // Exactly the six keys, in declaration order.
    nlohmann::ordered_json toJson() const;

    struct Changes {
        std::optional<QString> name;
        std::optional<QString> description;
        std::optional<QString> prompt;
        std::optional<bool> isBuiltIn;
    };
    // `id` and `colorValue` always stay.
    CleanupStyle copyWith(const Changes &changes) const;

    friend bool operator==(const CleanupStyle &, const CleanupStyle &) = default;
};

}  // namespace quillory
