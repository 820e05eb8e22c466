#include "ShortcutBinding.h"

#include "channel/NativeProtocol.h"
#include "channel/Wording.h"

#include <QHashFunctions>

#include <limits>

namespace quillory {

using namespace Qt::StringLiterals;

namespace {
std::optional<int> intIn(const ValueMap &map, const QString &key) {
    const auto number = valueAt(map, key).toInt();
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}
}  // namespace

std::optional<ShortcutBinding> ShortcutBinding::tryFromMap(const ValueMap &map) {
    const auto keyCode = intIn(map, protocol::key::keyCode);
    const auto modifiers = intIn(map, protocol::key::modifiers);
    const auto keyLabel = valueAt(map, protocol::key::keyLabel).toText();
    if (!keyCode || !modifiers || !keyLabel || keyLabel->isEmpty()) return std::nullopt;
    return ShortcutBinding{*keyCode, *modifiers, *keyLabel};
}

ShortcutBinding ShortcutBinding::fromMap(const ValueMap &map, const ShortcutBinding &fallback) {
    return tryFromMap(map).value_or(fallback);
}

ValueMap ShortcutBinding::toMap() const {
    return {{protocol::key::keyCode, keyCode}, {protocol::key::modifiers, modifiers},
            {protocol::key::keyLabel, keyLabel}};
}

QStringList ShortcutBinding::keyCaps() const { return wording::keyCaps(*this); }

QString ShortcutBinding::displayName() const { return wording::shortcutName(*this); }

std::size_t qHash(const ShortcutBinding &binding, std::size_t seed) noexcept {
    return qHashMulti(seed, binding.keyCode, binding.modifiers);
}

}  // namespace quillory
