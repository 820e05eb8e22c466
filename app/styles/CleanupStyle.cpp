#include "CleanupStyle.h"

#include "channel/Errors.h"

#include <limits>

namespace quillory {

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

[[noreturn]] void invalid(const char *key, const QString &expected) {
    throw FormatException(u"Cleanup style: \""_s + QString::fromLatin1(key) + u"\" must be "_s + expected);
}

QString requiredText(const ordered_json &json, const char *key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) invalid(key, u"a text"_s);
    return QString::fromStdString(it->get<std::string>());
}

}  // namespace

CleanupStyle CleanupStyle::fromJson(const ordered_json &json) {
    if (!json.is_object()) throw FormatException(u"Cleanup style: expected an object"_s);
    CleanupStyle style;
    style.id = requiredText(json, "id");
    style.name = requiredText(json, "name");
    style.description = requiredText(json, "description");
    style.prompt = requiredText(json, "prompt");

    const auto color = json.find("colorValue");
    if (color == json.end() || !color->is_number_integer()) invalid("colorValue", u"an integer"_s);
    const auto colorNumber = color->is_number_unsigned() ? color->get<std::uint64_t>() : std::uint64_t(-1);
    if (colorNumber > std::numeric_limits<std::uint32_t>::max()) invalid("colorValue", u"a 32-bit ARGB colour"_s);
    style.colorValue = static_cast<std::uint32_t>(colorNumber);

    const auto builtIn = json.find("isBuiltIn");
    if (builtIn != json.end() && !builtIn->is_null()) {
        if (!builtIn->is_boolean()) invalid("isBuiltIn", u"a boolean"_s);
        style.isBuiltIn = builtIn->get<bool>();
    }
    return style;
}

ordered_json CleanupStyle::toJson() const {
    ordered_json json = ordered_json::object();
    json["id"] = id.toStdString();
    json["name"] = name.toStdString();
    json["description"] = description.toStdString();
    json["prompt"] = prompt.toStdString();
    json["colorValue"] = colorValue;
    json["isBuiltIn"] = isBuiltIn;
    return json;
}

CleanupStyle CleanupStyle::copyWith(const Changes &changes) const {
    CleanupStyle copy = *this;
    copy.name = changes.name.value_or(name);
    copy.description = changes.description.value_or(description);
    copy.prompt = changes.prompt.value_or(prompt);
    copy.isBuiltIn = changes.isBuiltIn.value_or(isBuiltIn);
    return copy;
}

}  // namespace quillory
